#include "charts/chartlayout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

QString Label(double value, TTickStep step, const QString& separator) {
    return QString::fromStdString(TickLabel(value, step, separator.toStdString()));
}

// Whether labels laid out along one axis, each the interval [start, end) of
// that axis, stay at least `gap` apart.
bool Apart(std::vector<std::pair<int, int>> spans, int gap) {
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second + gap) return false;
    }
    return true;
}

// The ticks of one axis and their labels, each label's rectangle in chart
// pixels.
struct TAxisTicks {
    TTickStep step;
    std::vector<double> values;
    QStringList labels;
    std::vector<QRect> rects;
};

// The labels laid out along an axis, each the interval [start, end) of that
// axis, in tick order.
std::vector<std::pair<int, int>> Spans(const TAxisTicks& ticks, bool alongX) {
    std::vector<std::pair<int, int>> spans;
    for (const QRect& r : ticks.rects) {
        spans.push_back(alongX ? std::pair{r.left(), r.left() + r.width()}
                               : std::pair{r.top(), r.top() + r.height()});
    }
    return spans;
}

// The ticks whose labels stay `gap` clear of those kept before, from the
// lowest tick up.
TAxisTicks Thinned(const TAxisTicks& ticks, bool alongX, int gap) {
    TAxisTicks kept;
    kept.step = ticks.step;
    const auto spans = Spans(ticks, alongX);
    std::vector<std::pair<int, int>> keptSpans;
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        keptSpans.push_back(spans[i]);
        if (!Apart(keptSpans, gap)) {
            keptSpans.pop_back();
            continue;
        }
        kept.values.push_back(ticks.values[i]);
        kept.labels << ticks.labels[i];
        kept.rects.push_back(ticks.rects[i]);
    }
    return kept;
}

// The ticks of an axis at the densest round step whose labels keep
// `wideGap(a, b)` pixels between neighbours of extents a and b along the
// axis. Should that leave fewer than two labels, an axis of any length still
// reads as a scale: the coarsest step that shows two labels or more with
// `narrowGap` between them is taken instead, or failing that the labels of a
// step that stay `narrowGap` clear of one another. The search starts at
// `densest` intervals, more than any label could leave room for, and goes
// through the round steps upwards; `rectOf` places the label of a tick.
template <typename TRectOf, typename TWideGap>
TAxisTicks PlaceTicks(TRange range, const TAxisMap& map, int densest, bool alongX,
                      const TWideGap& wideGap, int narrowGap, const QString& separator,
                      const TRectOf& rectOf) {
    const double span = range.max - range.min;
    const auto spaced = [&](const std::vector<std::pair<int, int>>& spans) {
        for (std::size_t i = 1; i < spans.size(); ++i) {
            const int gap = wideGap(spans[i - 1].second - spans[i - 1].first,
                                    spans[i].second - spans[i].first);
            if (!Apart({spans[i - 1], spans[i]}, gap)) return false;
        }
        return Apart(spans, 0);  // labels pushed inwards at the ends may cross
    };
    std::optional<TAxisTicks> wide, narrow, thinned, last;
    TTickStep step = TickStep(span, std::max(1, densest));
    // Each round step is at least twice the one before: a few dozen rounds
    // cross any range a double holds from its finest useful step.
    for (int round = 0; round < 64 && step.Valid(); ++round, step = CoarserTickStep(step)) {
        TAxisTicks ticks;
        ticks.step = step;
        ticks.values = TickValues(range, step);
        for (const double v : ticks.values) {
            ticks.labels << Label(v, step, separator);
            ticks.rects.push_back(rectOf(map.ToPixel(v), ticks.labels.back()));
        }
        if (!ticks.values.empty()) {
            const auto spans = Spans(ticks, alongX);
            if (ticks.values.size() >= 2) {
                if (Apart(spans, narrowGap)) {
                    narrow = ticks;
                } else if (TAxisTicks some = Thinned(ticks, alongX, narrowGap);
                           some.values.size() >= 2) {
                    thinned = std::move(some);
                }
            }
            if (spaced(spans)) {
                wide = std::move(ticks);
                break;
            }
            last = std::move(ticks);
        }
        // Coarser steps hold this one tick or none.
        if (step.Value() > span) break;
    }
    if (wide && wide->values.size() >= 2) return std::move(*wide);
    if (narrow) return std::move(*narrow);
    if (thinned) return std::move(*thinned);
    if (wide) return std::move(*wide);
    return last ? Thinned(*last, alongX, narrowGap) : TAxisTicks{};
}

}  // namespace

int PixelIn(double position, int low, int high) {
    if (!(position > low)) return low;
    if (!(position < high)) return high;
    return static_cast<int>(std::lround(position));
}

TChartLayout LayOutChart(QSize size, const TChartTexts& texts, std::optional<TDataRange> range,
                         const TTextMeasure& text, const TTextMeasure& title) {
    TChartLayout layout;
    const int width = size.width();
    const int height = size.height();
    // Margins of 0, 0, 1 and 0 per cent: a strip of 1 % of the width stays
    // free on the right.
    const int marginRight = qRound(width * 0.01);
    const int titleHeight = texts.title.isEmpty() ? 0 : title.height + 4;
    layout.title = QRect(0, 0, width, titleHeight);
    layout.range = range;

    // Rows: the title, half a label of room for the top label, the plot, the
    // bottom axis line, the ticks, the labels.
    const int labelHeight = text.height;
    const int top = titleHeight + labelHeight / 2 + 1;
    const int plotHeight = std::max(0, height - top - 1 - kTickLength - kLabelGap - labelHeight);

    // Left axis labels first: their width decides where the plot starts.
    TAxisTicks yTicks;
    if (layout.range && plotHeight > 1) {
        layout.yMap = TAxisMap(layout.range->y, top + plotHeight - 1, top);
        const auto rectOf = [&](double at, const QString& label) {
            const int y = PixelIn(at, top, top + plotHeight - 1);
            const int labelTop =
                std::clamp(y - labelHeight / 2, 0, std::max(0, height - labelHeight));
            return QRect(0, labelTop, text.advance(label), labelHeight);
        };
        // Labels a label's height apart, or a quarter of it when that leaves
        // fewer than two.
        const auto gap = [labelHeight](int, int) { return labelHeight; };
        yTicks = PlaceTicks(layout.range->y, layout.yMap, plotHeight / std::max(1, 2 * labelHeight),
                            false, gap, labelHeight / 4, texts.decimalSeparator, rectOf);
    }
    int labelWidth = text.advance(QStringLiteral("0"));
    for (const QRect& rect : yTicks.rects) labelWidth = std::max(labelWidth, rect.width());
    const int axisTitleWidth = texts.leftAxisTitle.isEmpty() ? 0 : labelHeight + 4;
    layout.axisTitleCentre = 2 + axisTitleWidth / 2;
    const int left = 2 + axisTitleWidth + labelWidth + kLabelGap + kTickLength + 1;
    const int plotWidth = std::max(0, width - marginRight - left);
    layout.plot = QRect(left, top, plotWidth, plotHeight);

    if (!layout.range || plotWidth < 2 || plotHeight < 2) return layout;
    // The left labels end at the gap before the ticks.
    for (QRect& rect : yTicks.rects) rect.moveRight(left - 1 - kTickLength - kLabelGap - 1);
    layout.yStep = yTicks.step;
    layout.yTicks = std::move(yTicks.values);
    layout.yLabels = std::move(yTicks.labels);
    layout.yLabelRects = std::move(yTicks.rects);
    layout.xMap = TAxisMap(layout.range->x, layout.plot.left(), layout.plot.right());

    // Bottom axis: as many ticks as leave the width of the wider of two
    // neighbouring labels between them, or two characters when that leaves
    // fewer than two labels.
    const int labelRow = layout.plot.bottom() + 1 + kTickLength + kLabelGap;
    const auto rectOf = [&](double at, const QString& label) {
        const int x = PixelIn(at, layout.plot.left(), layout.plot.right());
        const int advance = text.advance(label);
        const int labelLeft = std::clamp(x - advance / 2, 0, std::max(0, width - advance));
        return QRect(labelLeft, labelRow, advance, labelHeight);
    };
    const int digit = std::max(1, text.advance(QStringLiteral("0")));
    const auto gap = [](int a, int b) { return std::max(a, b); };
    TAxisTicks xTicks =
        PlaceTicks(layout.range->x, layout.xMap, plotWidth / (2 * digit), true, gap,
                   2 * text.averageCharWidth, texts.decimalSeparator, rectOf);
    layout.xStep = xTicks.step;
    layout.xTicks = std::move(xTicks.values);
    layout.xLabels = std::move(xTicks.labels);
    layout.xLabelRects = std::move(xTicks.rects);
    return layout;
}

std::vector<QRect> LegendRows(const TChartLayout& layout, const QStringList& labels, int corner,
                              const TTextMeasure& text) {
    std::vector<QRect> rects;
    if (labels.empty() || layout.plot.width() < 2) return rects;
    constexpr int kSwatch = 14, kPad = 4;
    int width = 0;
    for (const QString& label : labels)
        width = std::max(width, kSwatch + kPad + text.advance(label));
    // A little room past the text, so that no label is cut by rounding.
    width = std::max(0, std::min(width + 3 * kPad, layout.plot.width() - 2 * kPad));
    const int rowHeight = text.height + 2;
    const int height = rowHeight * static_cast<int>(labels.size());
    const bool right = corner == 0 || corner == 2;
    const bool topSide = corner < 2;
    const int left = right ? layout.plot.right() - kPad - width : layout.plot.left() + kPad + 1;
    int top = topSide ? layout.plot.top() + kPad : layout.plot.bottom() - kPad - height;
    for (qsizetype i = 0; i < labels.size(); ++i, top += rowHeight)
        rects.emplace_back(left, top, width, rowHeight);
    return rects;
}

// A label stands above its tick, or below it when the plot's top is too
// near, and never past the chart's right edge. Two events close together
// (both stages landing, say) would write one label over the other: a label
// that meets one already placed moves up a line, while the plot has room
// above.
std::vector<TMarkerPlace> PlaceMarkers(const TChartLayout& layout,
                                       const std::vector<TChartMarker>& markers,
                                       const TTextMeasure& text) {
    std::vector<TMarkerPlace> places;
    if (!layout.Drawable()) return places;
    const QRect& plot = layout.plot;
    const int chartWidth = layout.title.width();
    for (const TChartMarker& marker : markers) {
        const double px = layout.xMap.ToPixel(marker.x);
        const double py = layout.yMap.ToPixel(marker.y);
        if (!(px >= plot.left() && px <= plot.right() && py >= plot.top() && py <= plot.bottom()))
            continue;
        const int x = static_cast<int>(std::lround(px));
        const int y = static_cast<int>(std::lround(py));
        const int advance = text.advance(marker.label);
        const int textLeft = std::clamp(x + 2, 0, std::max(0, chartWidth - advance));
        int baseline = y - kMarkerHalf - 1 - text.descent;
        if (baseline - text.ascent < plot.top()) baseline = y + kMarkerHalf + 1 + text.ascent;
        const auto labelRect = [&](int base) {
            return QRect(textLeft, base - text.ascent, advance, text.height);
        };
        const auto meets = [&](const QRect& r) {
            return std::any_of(places.begin(), places.end(),
                               [&](const TMarkerPlace& q) { return q.label.intersects(r); });
        };
        for (int tries = 0; tries < 4 && meets(labelRect(baseline)); ++tries) {
            const int up = baseline - text.height;
            if (up - text.ascent < plot.top()) break;
            baseline = up;
        }
        places.push_back({QPoint(x, y), labelRect(baseline), marker.label});
    }
    return places;
}
