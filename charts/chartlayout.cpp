#include "charts/chartlayout.h"

#include <algorithm>
#include <cmath>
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

// The ticks of an axis: as many as the labels leave room for. `intervals`
// is where the search starts; `rectOf` places the label of a tick; the labels
// along the axis (along x when `alongX`, else along y) must stay `gap`
// pixels apart. The labels' size depends on the step, so the step is settled
// in a few rounds, each ending with the labels where they are drawn; any
// label still too close to one kept before is left out with its tick.
template <typename TRectOf>
TAxisTicks PlaceTicks(TRange range, const TAxisMap& map, int intervals, bool alongX, int gap,
                      const QString& separator, const TRectOf& rectOf) {
    const double span = range.max - range.min;
    const auto along = [alongX](const QRect& r) {
        return alongX ? std::pair{r.left(), r.left() + r.width()}
                      : std::pair{r.top(), r.top() + r.height()};
    };
    TAxisTicks ticks;
    for (int round = 0; round < 8; ++round) {
        ticks.step = TickStep(span, intervals);
        ticks.values = TickValues(range, ticks.step);
        ticks.labels.clear();
        ticks.rects.clear();
        std::vector<std::pair<int, int>> spans;
        for (const double v : ticks.values) {
            ticks.labels << Label(v, ticks.step, separator);
            ticks.rects.push_back(rectOf(map.ToPixel(v), ticks.labels.back()));
            spans.push_back(along(ticks.rects.back()));
        }
        if (intervals == 1 || Apart(spans, gap)) break;
        // The room the ticks leave against the room their labels need.
        double worst = 1.0;
        for (std::size_t i = 1; i < spans.size(); ++i) {
            const double room =
                std::fabs(map.ToPixel(ticks.values[i]) - map.ToPixel(ticks.values[i - 1]));
            const double need =
                (spans[i].second - spans[i].first + spans[i - 1].second - spans[i - 1].first) /
                    2.0 +
                gap;
            worst = std::min(worst, room / need);
        }
        intervals = std::clamp(static_cast<int>(intervals * worst), 1, intervals - 1);
    }
    TAxisTicks kept;
    kept.step = ticks.step;
    std::vector<std::pair<int, int>> spans;
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        spans.push_back(along(ticks.rects[i]));
        if (!Apart(spans, gap)) {
            spans.pop_back();
            continue;
        }
        kept.values.push_back(ticks.values[i]);
        kept.labels << ticks.labels[i];
        kept.rects.push_back(ticks.rects[i]);
    }
    return kept;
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
        const int intervals = std::max(1, plotHeight / (labelHeight * 5 / 2));
        const auto rectOf = [&](double at, const QString& label) {
            const int y = PixelIn(at, top, top + plotHeight - 1);
            const int labelTop =
                std::clamp(y - labelHeight / 2, 0, std::max(0, height - labelHeight));
            return QRect(0, labelTop, text.advance(label), labelHeight);
        };
        yTicks = PlaceTicks(layout.range->y, layout.yMap, intervals, false, labelHeight / 4,
                            texts.decimalSeparator, rectOf);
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

    // Bottom axis: as many ticks as the labels leave room for, two
    // characters apart.
    const int labelRow = layout.plot.bottom() + 1 + kTickLength + kLabelGap;
    const auto rectOf = [&](double at, const QString& label) {
        const int x = PixelIn(at, layout.plot.left(), layout.plot.right());
        const int advance = text.advance(label);
        const int labelLeft = std::clamp(x - advance / 2, 0, std::max(0, width - advance));
        return QRect(labelLeft, labelRow, advance, labelHeight);
    };
    TAxisTicks xTicks = PlaceTicks(layout.range->x, layout.xMap, std::max(1, plotWidth / 60), true,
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
