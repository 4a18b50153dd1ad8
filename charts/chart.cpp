#include "charts/chart.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSvgGenerator>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "plot/axis.h"
#include "plot/nearest.h"
#include "plot/plot.h"

namespace {

constexpr int kTickLength = 4;  // px, ticks point out of the plot area
constexpr int kLabelGap = 2;    // px between a tick and its label
constexpr int kMinDrag = 4;     // px the mouse must move for a drag to count
const QColor kGridColour(224, 224, 224);
constexpr double kHoverReach = 16.0;  // px from the mouse to the point it reads
constexpr int kMarkerHalf = 4;        // px a marker's tick reaches above and below
const QColor kMarkerColour(64, 64, 64);
const QColor kCrosshairColour(96, 96, 96);

QFont SmallFont(QFont font) {
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(8, font.pixelSize() * 5 / 6));
    else
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * 5 / 6));
    return font;
}

QColor ColourOf(TPlotColour colour) {
    return QColor::fromRgba(PixelColour(colour));
}

QFont TitleFont(QFont font) {
    font.setBold(true);
    return font;
}

QString Label(double value, TTickStep step, const QString& separator) {
    return QString::fromStdString(TickLabel(value, step, separator.toStdString()));
}

// The whole pixel nearest to a position, kept within [low, high]; a
// position that is not a number goes to low.
int PixelIn(double position, int low, int high) {
    if (!(position > low)) return low;
    if (!(position < high)) return high;
    return static_cast<int>(std::lround(position));
}

// The range shown for a zoom onto `range` along an axis of `pixels` pixels:
// the range itself, or, past what the doubles can tell apart there, the
// smallest range around its middle that they still map, with some steps of
// the doubles to each pixel and a finite number of pixels to each unit.
TRange Zoomable(TRange range, int pixels) {
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kStepsPerPixel = 64.0;
    constexpr double kLeastPerPixel = 1e-290;
    const double magnitude = std::max(std::fabs(range.min), std::fabs(range.max));
    const double ulp = magnitude - std::nextafter(magnitude, 0.0);
    const double least = std::max(kStepsPerPixel * ulp, kLeastPerPixel) * std::max(pixels, 1);
    if (range.max - range.min >= least) return range;
    const double half = least / 2;
    const double middle = std::clamp(range.min / 2 + range.max / 2, -kMax + half, kMax - half);
    return {middle - half, middle + half};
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

// The ticks of one axis and their labels, each label's rectangle in widget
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

// Where everything goes at one size of the widget.
struct TChart::TLayout {
    QRect title;
    QRect plot;               // the lines' area; the axes run along its left and bottom
    int axisTitleCentre = 0;  // x of the middle of the rotated left axis title
    std::optional<TDataRange> range;
    TAxisMap xMap;  // values to widget pixels
    TAxisMap yMap;
    TTickStep xStep, yStep;
    std::vector<double> xTicks, yTicks;
    QStringList xLabels, yLabels;
    std::vector<QRect> xLabelRects, yLabelRects;  // where each label is drawn
};

TLineSeries::TLineSeries(TChart* chart, const QString& name, TSeriesId id)
    : QObject(chart), chart_(chart), id_(id) {
    setObjectName(name);
}

void TLineSeries::AddPoint(double x, double y, TPointKind kind) {
    data_.AddPoint(x, y, kind);
    chart_->MarkDirty();
}

void TLineSeries::Clear() {
    data_.Clear();
    chart_->MarkDirty();
}

void TLineSeries::AddEqualAxesPoints(double maxRange1, double maxAltitude1) {
    ::AddEqualAxesPoints(data_, maxRange1, maxAltitude1);
    chart_->MarkDirty();
}

TChart::TChart(QWidget* parent)
    : QWidget(parent), decimalSeparator_(QLocale::system().decimalPoint()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Clicked, a chart takes the focus for its shortcuts; Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

void TChart::SetMarkers(std::vector<TChartMarker> markers) {
    markers_ = std::move(markers);
    update();
}

void TChart::SetKeptFlights(std::vector<TKeptLines> kept) {
    kept_ = std::move(kept);
    ++keptGeneration_;
    update();
}

void TChart::SetReadOut(TReadOut readOut) {
    readOut_ = std::move(readOut);
    update();
}

void TChart::SetTitle(const QString& title) {
    title_ = title;
    update();
}

void TChart::SetLeftAxisTitle(const QString& title) {
    leftAxisTitle_ = title;
    update();
}

void TChart::SetFlights(const TFlight* current, std::vector<TKeptLines> kept) {
    for (TLineSeries* series : series_) series->flight_ = current;
    MarkDirty();
    SetKeptFlights(std::move(kept));
}

TLineSeries* TChart::AddSeries(const QString& name, TSeriesId id) {
    auto* series = new TLineSeries(this, name, id);  // owned as a child
    series_.push_back(series);
    MarkDirty();
    return series;
}

void TChart::SetDecimalSeparator(const QString& separator) {
    decimalSeparator_ = separator;
    update();
}

void TChart::UndoZoom() {
    zoom_.reset();
    update();
}

void TChart::MarkDirty() {
    ++generation_;
    if (dirty_) return;
    dirty_ = true;
    update();
}

std::optional<TDataRange> TChart::DataRange() const {
    std::vector<const TSeriesData*> data;
    data.reserve(series_.size());
    for (const TLineSeries* series : series_) data.push_back(&series->Data());
    for (const TKeptLines& kept : kept_)
        for (const auto& series : kept.series)
            if (series) data.push_back(series.get());
    return ::DataRange(data);
}

std::optional<TDataRange> TChart::VisibleRange() const {
    if (zoom_) return zoom_;
    const auto data = DataRange();
    if (!data) return std::nullopt;
    return TDataRange{ShownRange(data->x), ShownRange(data->y)};
}

TChart::TLayout TChart::Layout(QSize size) const {
    TLayout layout;
    const QFontMetrics metrics(font());
    const QFontMetrics titleMetrics(TitleFont(font()));
    const int width = size.width();
    const int height = size.height();
    // Margins of 0, 0, 1 and 0 per cent: a strip of 1 % of the width stays
    // free on the right.
    const int marginRight = qRound(width * 0.01);
    const int titleHeight = title_.isEmpty() ? 0 : titleMetrics.height() + 4;
    layout.title = QRect(0, 0, width, titleHeight);
    layout.range = VisibleRange();

    // Rows: the title, half a label of room for the top label, the plot, the
    // bottom axis line, the ticks, the labels.
    const int top = titleHeight + metrics.height() / 2 + 1;
    const int plotHeight =
        std::max(0, height - top - 1 - kTickLength - kLabelGap - metrics.height());

    // Left axis labels first: their width decides where the plot starts.
    const int labelHeight = metrics.height();
    TAxisTicks yTicks;
    if (layout.range && plotHeight > 1) {
        layout.yMap = TAxisMap(layout.range->y, top + plotHeight - 1, top);
        const int intervals = std::max(1, plotHeight / (labelHeight * 5 / 2));
        const auto rectOf = [&](double at, const QString& label) {
            const int y = PixelIn(at, top, top + plotHeight - 1);
            const int labelTop =
                std::clamp(y - labelHeight / 2, 0, std::max(0, height - labelHeight));
            return QRect(0, labelTop, metrics.horizontalAdvance(label), labelHeight);
        };
        yTicks = PlaceTicks(layout.range->y, layout.yMap, intervals, false, labelHeight / 4,
                            decimalSeparator_, rectOf);
    }
    int labelWidth = metrics.horizontalAdvance(QStringLiteral("0"));
    for (const QRect& rect : yTicks.rects) labelWidth = std::max(labelWidth, rect.width());
    const int axisTitleWidth = leftAxisTitle_.isEmpty() ? 0 : metrics.height() + 4;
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
        const int advance = metrics.horizontalAdvance(label);
        const int labelLeft = std::clamp(x - advance / 2, 0, std::max(0, width - advance));
        return QRect(labelLeft, labelRow, advance, labelHeight);
    };
    TAxisTicks xTicks = PlaceTicks(layout.range->x, layout.xMap, std::max(1, plotWidth / 60), true,
                                   2 * metrics.averageCharWidth(), decimalSeparator_, rectOf);
    layout.xStep = xTicks.step;
    layout.xTicks = std::move(xTicks.values);
    layout.xLabels = std::move(xTicks.labels);
    layout.xLabelRects = std::move(xTicks.rects);
    return layout;
}

QRect TChart::PlotRect() const {
    return Layout(size()).plot;
}

QStringList TChart::BottomAxisLabels() const {
    return Layout(size()).xLabels;
}

QStringList TChart::LeftAxisLabels() const {
    return Layout(size()).yLabels;
}

std::vector<QRect> TChart::BottomAxisLabelRects() const {
    return Layout(size()).xLabelRects;
}

std::vector<QRect> TChart::LeftAxisLabelRects() const {
    return Layout(size()).yLabelRects;
}

const QImage& TChart::LinesImage(const TLayout& layout, QSize deviceSize) {
    const TDataRange& range = *layout.range;
    const TLinesKey key{generation_, deviceSize,  range.x.min,
                        range.x.max, range.y.min, range.y.max};
    if (key == linesKey_) return lines_;

    if (lines_.size() != deviceSize) {
        lines_ = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    }
    lines_.fill(Qt::transparent);
    const TPixelBuffer buffer{reinterpret_cast<std::uint32_t*>(lines_.bits()), deviceSize.width(),
                              deviceSize.height(), lines_.bytesPerLine() / 4};
    // Pixel centres: the lowest value on the first column or the last row.
    const TAxisMap xMap(range.x, 0.0, deviceSize.width() - 1.0);
    const TAxisMap yMap(range.y, deviceSize.height() - 1.0, 0.0);
    for (const TLineSeries* series : series_) {
        DrawLineSeries(buffer, series->Data(), xMap, yMap);
    }
    linesKey_ = key;
    return lines_;
}

void TChart::paintEvent(QPaintEvent*) {
    dirty_ = false;
    QPainter painter(this);
    Paint(painter, size(), false, true);
}

void TChart::Paint(QPainter& painter, QSize size, bool vector, bool withHover) {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const TLayout layout = Layout(size);
    const QFontMetrics metrics(font());
    const QRect& plot = layout.plot;

    if (!title_.isEmpty()) {
        painter.setFont(TitleFont(font()));
        painter.setPen(Qt::black);
        painter.drawText(layout.title, Qt::AlignCenter, title_);
        painter.setFont(font());
    }
    if (plot.width() < 2 || plot.height() < 2) return;

    if (!leftAxisTitle_.isEmpty()) {
        painter.save();
        painter.translate(layout.axisTitleCentre, plot.center().y());
        painter.rotate(-90.0);
        painter.setPen(Qt::black);
        const int length = plot.height();
        painter.drawText(QRect(-length / 2, -metrics.height() / 2, length, metrics.height()),
                         Qt::AlignCenter, leftAxisTitle_);
        painter.restore();
    }

    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < layout.xLabels.size(); ++i) {
        const QRect& at = layout.xLabelRects[i];
        painter.drawText(QPoint(at.left(), at.top() + metrics.ascent()), layout.xLabels[i]);
    }
    for (qsizetype i = 0; i < layout.yLabels.size(); ++i) {
        const QRect& at = layout.yLabelRects[i];
        painter.drawText(QPoint(at.left(), at.top() + metrics.ascent()), layout.yLabels[i]);
    }

    // The plot area, its grid and its axes in whole device pixels: the plot's
    // edges on the device pixels nearest to the widget's, the lines' image
    // covering exactly the device pixels inside the axes, the axes one device
    // pixel wide on the column left of it and the row below it.
    const qreal ratio = painter.deviceTransform().m11() > 0 ? painter.deviceTransform().m11() : 1.0;
    const auto device = [ratio](int logical) {
        return static_cast<int>(std::lround(logical * ratio));
    };
    const QRect area(QPoint(device(plot.left()), device(plot.top())),
                     QPoint(device(plot.right() + 1) - 1, device(plot.bottom() + 1) - 1));
    const int tickLength = std::max(1, device(kTickLength));
    painter.save();
    painter.scale(1.0 / ratio, 1.0 / ratio);
    if (layout.range && area.width() >= 2 && area.height() >= 2) {
        const TAxisMap xMap(layout.range->x, area.left(), area.right());
        const TAxisMap yMap(layout.range->y, area.bottom(), area.top());
        std::vector<int> xAt, yAt;
        for (const double v : layout.xTicks) {
            xAt.push_back(PixelIn(xMap.ToPixel(v), area.left(), area.right()));
        }
        for (const double v : layout.yTicks) {
            yAt.push_back(PixelIn(yMap.ToPixel(v), area.top(), area.bottom()));
        }
        for (const int x : xAt) painter.fillRect(x, area.top(), 1, area.height(), kGridColour);
        for (const int y : yAt) painter.fillRect(area.left(), y, area.width(), 1, kGridColour);

        if (!vector) {
            // The kept flights beneath, the current flight on top.
            if (!kept_.empty()) painter.drawImage(area.topLeft(), KeptImage(layout, area.size()));
            painter.drawImage(area.topLeft(), LinesImage(layout, area.size()));
            // The legend goes where it hides the fewest line pixels.
            if (!kept_.empty()) legendCorner_ = EmptiestCorner(layout, area, ratio);
        }

        for (const int x : xAt) painter.fillRect(x, area.bottom() + 1, 1, tickLength, Qt::black);
        for (const int y : yAt)
            painter.fillRect(area.left() - 1 - tickLength, y, tickLength, 1, Qt::black);
    }
    // The axes over the ends of the grid.
    painter.fillRect(area.left() - 1, area.top(), 1, area.height() + 1, Qt::black);
    painter.fillRect(area.left() - 1, area.bottom() + 1, area.width() + 1, 1, Qt::black);
    painter.restore();

    if (vector && layout.range) PaintVectorLines(painter, layout);
    PaintOverlays(painter, layout, vector, withHover);

    if (withHover && drag_ == dgZoom && dragTo_ != dragFrom_) {
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(dragFrom_, dragTo_).normalized());
    }
}

const QImage& TChart::KeptImage(const TLayout& layout, QSize deviceSize) {
    const TDataRange& range = *layout.range;
    const TLinesKey key{keptGeneration_, deviceSize,  range.x.min,
                        range.x.max,     range.y.min, range.y.max};
    if (key == keptKey_) return keptLines_;

    if (keptLines_.size() != deviceSize)
        keptLines_ = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    keptLines_.fill(Qt::transparent);
    const TPixelBuffer buffer{reinterpret_cast<std::uint32_t*>(keptLines_.bits()),
                              deviceSize.width(), deviceSize.height(),
                              keptLines_.bytesPerLine() / 4};
    const TAxisMap xMap(range.x, 0.0, deviceSize.width() - 1.0);
    const TAxisMap yMap(range.y, deviceSize.height() - 1.0, 0.0);
    // Each flight's lines in its tint, over the flights before it; a kept
    // series answers from its own summary, as the current ones do.
    for (const TKeptLines& kept : kept_) {
        const TPlotColour tint = PlotColour(kept.tint.rgb());
        for (const auto& series : kept.series)
            if (series) DrawLineSeries(buffer, *series, xMap, yMap, tint);
    }
    keptKey_ = key;
    return keptLines_;
}

// The lines as paths, for a vector picture: a kept flight's series one path
// in its tint; a current series one path per colour, made of the segments
// that end in that colour.
void TChart::PaintVectorLines(QPainter& painter, const TLayout& layout) {
    painter.save();
    painter.setClipRect(layout.plot);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&layout](const TSeriesPoint& p) {
        return QPointF(layout.xMap.ToPixel(p.x) + 0.5, layout.yMap.ToPixel(p.y) + 0.5);
    };
    // Points closer than this to the last one on a path add nothing visible.
    constexpr double kLeast = 0.25;
    const auto near = [](QPointF a, QPointF b) {
        return std::fabs(a.x() - b.x()) < kLeast && std::fabs(a.y() - b.y()) < kLeast;
    };
    const auto pen = [](const QColor& colour) {
        QPen p(colour, 1.0);
        p.setJoinStyle(Qt::RoundJoin);
        p.setCapStyle(Qt::RoundCap);
        return p;
    };
    for (const TKeptLines& kept : kept_) {
        for (const auto& series : kept.series) {
            if (!series || series->Count() < 2) continue;
            QPainterPath path;
            QPointF last;
            for (const TSeriesPoint& p : series->Points()) {
                const QPointF point = at(p);
                if (path.elementCount() == 0) {
                    path.moveTo(point);
                } else if (!near(point, last)) {
                    path.lineTo(point);
                } else {
                    continue;
                }
                last = point;
            }
            painter.setPen(pen(kept.tint));
            painter.drawPath(path);
        }
    }
    for (const TLineSeries* series : series_) {
        const auto points = series->Data().Points();
        struct TColourPath {
            TPlotColour colour;
            QPainterPath path;
            std::size_t end = 0;  // the index of the point the path ends at
            QPointF last;
        };
        std::vector<TColourPath> paths;
        for (std::size_t k = 1; k < points.size(); ++k) {
            const TPlotColour colour = PointColour(points[k].kind);
            auto found = std::find_if(paths.begin(), paths.end(), [colour](const TColourPath& c) {
                return c.colour == colour;
            });
            if (found == paths.end()) {
                paths.push_back({colour, {}, 0, {}});
                found = paths.end() - 1;
            }
            const QPointF to = at(points[k]);
            if (found->path.elementCount() == 0 || found->end != k - 1) {
                found->path.moveTo(at(points[k - 1]));
                found->path.lineTo(to);
                found->last = to;
            } else if (!near(to, found->last) || k + 1 == points.size()) {
                found->path.lineTo(to);
                found->last = to;
            }
            found->end = k;
        }
        for (const TColourPath& c : paths) {
            painter.setPen(pen(ColourOf(c.colour)));
            painter.drawPath(c.path);
        }
    }
    painter.restore();
}

std::vector<QRect> TChart::LegendRects(const TLayout& layout) const {
    return LegendRectsAt(layout, legendCorner_);
}

std::vector<QRect> TChart::LegendRectsAt(const TLayout& layout, int corner) const {
    std::vector<QRect> rects;
    if (kept_.empty() || layout.plot.width() < 2) return rects;
    const QFontMetrics metrics(SmallFont(font()));
    constexpr int kSwatch = 14, kPad = 4;
    int width = 0;
    for (const TKeptLines& kept : kept_)
        width = std::max(width, kSwatch + kPad + metrics.horizontalAdvance(kept.label));
    // A little room past the text, so that no label is cut by rounding.
    width = std::max(0, std::min(width + 3 * kPad, layout.plot.width() - 2 * kPad));
    const int rowHeight = metrics.height() + 2;
    const int height = rowHeight * static_cast<int>(kept_.size());
    const bool right = corner == 0 || corner == 2;
    const bool topSide = corner < 2;
    const int left = right ? layout.plot.right() - kPad - width : layout.plot.left() + kPad + 1;
    int top = topSide ? layout.plot.top() + kPad : layout.plot.bottom() - kPad - height;
    for (std::size_t i = 0; i < kept_.size(); ++i, top += rowHeight)
        rects.emplace_back(left, top, width, rowHeight);
    return rects;
}

int TChart::EmptiestCorner(const TLayout& layout, const QRect& area, double ratio) const {
    int best = 0;
    long bestCount = -1;
    for (int corner = 0; corner < 4; ++corner) {
        const std::vector<QRect> rows = LegendRectsAt(layout, corner);
        if (rows.empty()) return legendCorner_;
        QRect box = rows.front();
        for (const QRect& r : rows) box = box.united(r);
        const QRect inImage =
            QRect(
                QPoint(static_cast<int>(std::lround(box.left() * ratio)) - area.left(),
                       static_cast<int>(std::lround(box.top() * ratio)) - area.top()),
                QPoint(static_cast<int>(std::lround((box.right() + 1) * ratio)) - 1 - area.left(),
                       static_cast<int>(std::lround((box.bottom() + 1) * ratio)) - 1 - area.top()))
                .intersected(QRect(QPoint(0, 0), area.size()));
        long count = 0;
        for (const QImage* image : {&lines_, &keptLines_}) {
            if (image->size() != area.size()) continue;
            // Every other row and column tell the corners apart well enough.
            for (int y = inImage.top(); y <= inImage.bottom(); y += 2) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(image->constScanLine(y));
                for (int x = inImage.left(); x <= inImage.right(); x += 2) count += row[x] != 0;
            }
        }
        if (bestCount < 0 || count < bestCount) {
            best = corner;
            bestCount = count;
        }
    }
    return best;
}

std::vector<QRect> TChart::LegendEntryRects() const {
    return LegendRects(Layout(size()));
}

// Where each visible mark's tick and label go. A label stands above its
// tick, or below it when the plot's top is too near, and never past the
// chart's right edge. Two events close together (both stages landing, say)
// would write one label over the other: a label that meets one already
// placed moves up a line, while the plot has room above.
std::vector<TChart::TMarkerPlace> TChart::MarkerPlaces(const TLayout& layout) const {
    std::vector<TMarkerPlace> places;
    if (!layout.range || layout.plot.width() < 2 || layout.plot.height() < 2) return places;
    const QRect& plot = layout.plot;
    const int chartWidth = layout.title.width();
    const QFontMetrics metrics(SmallFont(font()));
    for (const TChartMarker& marker : markers_) {
        const double px = layout.xMap.ToPixel(marker.x);
        const double py = layout.yMap.ToPixel(marker.y);
        if (!(px >= plot.left() && px <= plot.right() && py >= plot.top() && py <= plot.bottom()))
            continue;
        const int x = static_cast<int>(std::lround(px));
        const int y = static_cast<int>(std::lround(py));
        const int advance = metrics.horizontalAdvance(marker.label);
        const int textLeft = std::clamp(x + 2, 0, std::max(0, chartWidth - advance));
        int baseline = y - kMarkerHalf - 1 - metrics.descent();
        if (baseline - metrics.ascent() < plot.top())
            baseline = y + kMarkerHalf + 1 + metrics.ascent();
        const auto labelRect = [&](int base) {
            return QRect(textLeft, base - metrics.ascent(), advance, metrics.height());
        };
        const auto meets = [&](const QRect& r) {
            return std::any_of(places.begin(), places.end(),
                               [&](const TMarkerPlace& q) { return q.label.intersects(r); });
        };
        for (int tries = 0; tries < 4 && meets(labelRect(baseline)); ++tries) {
            const int up = baseline - metrics.height();
            if (up - metrics.ascent() < plot.top()) break;
            baseline = up;
        }
        places.push_back({QPoint(x, y), labelRect(baseline), marker.label});
    }
    return places;
}

std::vector<QRect> TChart::MarkerLabelRects() const {
    std::vector<QRect> rects;
    for (const TMarkerPlace& place : MarkerPlaces(Layout(size()))) rects.push_back(place.label);
    return rects;
}

// The marks, the legend and, on screen, the mouse's read-out with its
// crosshair, over everything else.
void TChart::PaintOverlays(QPainter& painter, const TLayout& layout, bool vector, bool withHover) {
    if (!layout.range || layout.plot.width() < 2 || layout.plot.height() < 2) return;
    const QRect& plot = layout.plot;
    const QFont small = SmallFont(font());
    const QFontMetrics smallMetrics(small);
    painter.save();
    painter.setFont(small);
    for (const TMarkerPlace& place : MarkerPlaces(layout)) {
        painter.fillRect(place.tick.x(), place.tick.y() - kMarkerHalf, 1, 2 * kMarkerHalf + 1,
                         kMarkerColour);
        painter.setPen(kMarkerColour);
        painter.drawText(QPoint(place.label.left(), place.label.top() + smallMetrics.ascent()),
                         place.text);
    }

    const std::vector<QRect> legend = LegendRects(layout);
    if (!legend.empty()) {
        QRect box = legend.front();
        for (const QRect& r : legend) box = box.united(r);
        const auto paintLegend = [&](QPainter& to) {
            to.setFont(small);
            to.fillRect(box, QColor(255, 255, 255, 230));
            to.setPen(QColor(160, 160, 160));
            to.setBrush(Qt::NoBrush);
            to.drawRect(box.adjusted(0, 0, -1, -1));
            for (std::size_t i = 0; i < legend.size(); ++i) {
                const QRect& r = legend[i];
                const int middle = r.top() + r.height() / 2;
                to.fillRect(r.left() + 4, middle, 14, 2, kept_[i].tint);
                to.setPen(Qt::black);
                to.drawText(
                    QRect(r.left() + 22, r.top(), r.width() - 26, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    smallMetrics.elidedText(kept_[i].label, Qt::ElideRight, r.width() - 26));
            }
        };
        if (vector) {
            paintLegend(painter);
        } else {
            // On screen the legend is a picture kept until the kept flights,
            // its size or the screen's resolution change.
            const qreal ratio =
                painter.deviceTransform().m11() > 0 ? painter.deviceTransform().m11() : 1.0;
            const TLegendKey key{keptGeneration_, box.size(), ratio};
            if (!(key == legendKey_)) {
                legendImage_ = QImage(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
                legendImage_.setDevicePixelRatio(ratio);
                legendImage_.fill(Qt::transparent);
                QPainter to(&legendImage_);
                to.translate(-box.topLeft());
                paintLegend(to);
                legendKey_ = key;
            }
            painter.drawImage(box.topLeft(), legendImage_);
        }
    }

    if (withHover && drag_ == dgNone && hoverAt_ && readOut_) {
        if (const auto hover = HoverPoint(layout, *hoverAt_)) {
            const TSeriesPoint& p = PointOf(*hover);
            const int x = static_cast<int>(std::lround(layout.xMap.ToPixel(p.x)));
            const int y = static_cast<int>(std::lround(layout.yMap.ToPixel(p.y)));
            painter.fillRect(x, plot.top(), 1, plot.height(), QColor(96, 96, 96, 110));
            painter.fillRect(plot.left(), y, plot.width(), 1, QColor(96, 96, 96, 110));
            painter.setPen(kCrosshairColour);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPoint(x, y), 3, 3);

            painter.setFont(font());
            const QFontMetrics metrics(font());
            const QString text = ReadOutText(*hover);
            const QRect textSize =
                metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft, text);
            QRect box(0, 0, textSize.width() + 8, textSize.height() + 6);
            // Beside the cursor, below right, turned back inside the chart.
            QPoint place = *hoverAt_ + QPoint(14, 14);
            if (place.x() + box.width() > width()) place.setX(hoverAt_->x() - 8 - box.width());
            if (place.y() + box.height() > height()) place.setY(hoverAt_->y() - 8 - box.height());
            box.moveTopLeft(QPoint(std::max(0, place.x()), std::max(0, place.y())));
            painter.fillRect(box, QColor(255, 255, 225));
            painter.setPen(QColor(118, 118, 118));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            painter.drawText(box.adjusted(4, 3, -4, -3), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    painter.restore();
}

std::optional<THoverPoint> TChart::HoverPoint(const TLayout& layout, QPoint at) const {
    if (!layout.range || !layout.plot.contains(at)) return std::nullopt;
    // The current flight first: a kept point is taken only when nearer.
    std::optional<THoverPoint> best;
    double bestDistance = kHoverReach;
    const auto search = [&](const TSeriesData& data, std::size_t series, int kept) {
        const TSeriesSummary& summary = data.Summary();
        const auto found = NearestPoint(data.Points(), summary, layout.xMap, layout.yMap, at.x(),
                                        at.y(), bestDistance);
        if (found && (!best || found->distance < bestDistance)) {
            best = THoverPoint{series, found->index, kept};
            bestDistance = found->distance;
        }
    };
    for (std::size_t s = 0; s < series_.size(); ++s) search(series_[s]->Data(), s, -1);
    for (std::size_t k = 0; k < kept_.size(); ++k)
        for (std::size_t s = 0; s < kept_[k].series.size(); ++s)
            if (kept_[k].series[s]) search(*kept_[k].series[s], s, static_cast<int>(k));
    return best;
}

std::optional<THoverPoint> TChart::HoverPointAt(QPoint at) const {
    return HoverPoint(Layout(size()), at);
}

const TSeriesPoint& TChart::PointOf(const THoverPoint& hover) const {
    if (hover.kept >= 0) return (*kept_[hover.kept].series[hover.series])[hover.index];
    return series_[hover.series]->Data()[hover.index];
}

QString TChart::ReadOutText(const THoverPoint& hover) const {
    const QString text = readOut_(hover.series, PointOf(hover));
    return hover.kept >= 0 ? kept_[hover.kept].label + u'\n' + text : text;
}

QString TChart::ReadOutAt(QPoint at) const {
    if (!readOut_) return {};
    const auto hover = HoverPointAt(at);
    if (!hover) return {};
    return ReadOutText(*hover);
}

QImage TChart::RenderImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font());
    Paint(painter, size, false, false);
    return image;
}

bool TChart::RenderSvg(QIODevice* device, QSize size, const QString& title) {
    QSvgGenerator generator;
    generator.setOutputDevice(device);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    QPainter painter;
    if (!painter.begin(&generator)) return false;
    painter.setFont(font());
    Paint(painter, size, true, false);
    return painter.end();
}

std::unique_ptr<QMenu> TChart::ContextMenu(QPoint at) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setToolTipsVisible(true);
    const auto removeAction = [this](QAction* remove, std::size_t i) {
        // The flight's results go with it, for the eye and for assistive
        // technologies.
        remove->setToolTip(kept_[i].details);
        remove->setStatusTip(kept_[i].details);
        const int index = static_cast<int>(i);
        connect(remove, &QAction::triggered, this,
                [this, index] { emit RemoveKeptRequested(index); });
    };
    const std::vector<QRect> legend = LegendEntryRects();
    bool onEntry = false;
    for (std::size_t i = 0; i < legend.size() && !onEntry; ++i) {
        if (!legend[i].contains(at)) continue;
        removeAction(menu->addAction(QStringLiteral("Retirer ce vol")), i);
        menu->addSeparator();
        onEntry = true;
    }
    menu->addActions(actions());
    // Elsewhere, and from the keyboard, each kept flight can be removed by
    // its name.
    if (!onEntry && !kept_.empty()) {
        QMenu* removeOne = menu->addMenu(QStringLiteral("Retirer un vol gardé"));
        removeOne->setToolTipsVisible(true);
        for (std::size_t i = 0; i < kept_.size(); ++i)
            removeAction(removeOne->addAction(kept_[i].label), i);
    }
    return menu;
}

void TChart::ShowContextMenu(QPoint at, QPoint globalAt) {
    std::unique_ptr<QMenu> menu = ContextMenu(at);
    if (menu->isEmpty()) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalAt);
    menu.release();  // deleted when it closes
}

bool TChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::vector<QRect> legend = LegendEntryRects();
        for (std::size_t i = 0; i < legend.size(); ++i) {
            if (legend[i].contains(help->pos()) && !kept_[i].details.isEmpty()) {
                QToolTip::showText(help->globalPos(), kept_[i].details, this, legend[i]);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// A right click opens the menu when the button is released without a drag
// (see mouseReleaseEvent); the menu key opens it at once.
void TChart::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) return;
    const QPoint at = hoverAt_ ? *hoverAt_ : PlotRect().center();
    ShowContextMenu(at, mapToGlobal(at));
}

// The menu key and Shift+F10 open the menu of the focused chart.
void TChart::keyPressEvent(QKeyEvent* event) {
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (event->key() == Qt::Key_Menu || shiftF10) {
        event->accept();
        const QPoint at = hoverAt_ ? *hoverAt_ : PlotRect().center();
        ShowContextMenu(at, mapToGlobal(at));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TChart::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::MouseFocusReason) emit FocusTaken();
    QWidget::focusInEvent(event);
}

void TChart::leaveEvent(QEvent* event) {
    if (hoverAt_) {
        hoverAt_.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void TChart::mousePressEvent(QMouseEvent* event) {
    if (drag_ != dgNone) return;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton && !VisibleRange()) {
        // Nothing to pan: the click is for the menu alone.
        dragFrom_ = dragTo_ = at;
        drag_ = dgMenu;
        return;
    }
    if (event->button() == Qt::LeftButton) {
        drag_ = dgZoom;
    } else if (event->button() == Qt::RightButton) {
        const auto range = VisibleRange();
        if (!range) return;
        drag_ = dgPan;
        panFrom_ = *range;
        zoomBeforePan_ = zoom_;
    } else {
        return;
    }
    dragFrom_ = dragTo_ = at;
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (drag_ == dgZoom) {
        dragTo_ = at;
        update();
    } else if (drag_ == dgPan) {
        dragTo_ = at;
        Pan(at);
    } else if (drag_ == dgNone) {
        hoverAt_ = at;
        update();
    }
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (drag_ == dgZoom && event->button() == Qt::LeftButton) {
        drag_ = dgNone;
        EndZoomDrag(at);
        update();
    } else if ((drag_ == dgPan || drag_ == dgMenu) && event->button() == Qt::RightButton) {
        // A right click that did not drag opens the menu and moves nothing.
        const QPoint move = at - dragFrom_;
        const bool click = std::max(std::abs(move.x()), std::abs(move.y())) < kMinDrag &&
                           std::max(std::abs(dragTo_.x() - dragFrom_.x()),
                                    std::abs(dragTo_.y() - dragFrom_.y())) < kMinDrag;
        if (drag_ == dgPan && !click) Pan(at);
        if (drag_ == dgPan && click) {
            zoom_ = zoomBeforePan_;
            update();
        }
        drag_ = dgNone;
        if (click) ShowContextMenu(at, event->globalPosition().toPoint());
    }
}

// A rectangle dragged towards the lower right becomes the new ranges; a drag
// the other way brings back axes that follow the data.
void TChart::EndZoomDrag(QPoint to) {
    const QPoint move = to - dragFrom_;
    if (std::max(std::abs(move.x()), std::abs(move.y())) < kMinDrag) return;
    if (move.x() <= 0 || move.y() <= 0) {
        zoom_.reset();
        return;
    }
    const TLayout layout = Layout(size());
    if (!layout.range) return;
    const QRect area = QRect(dragFrom_, to).intersected(layout.plot);
    if (area.width() < 2 || area.height() < 2) return;
    const TDataRange zoomed{{layout.xMap.ToValue(area.left()), layout.xMap.ToValue(area.right())},
                            {layout.yMap.ToValue(area.bottom()), layout.yMap.ToValue(area.top())}};
    if (!(zoomed.x.max > zoomed.x.min) || !(zoomed.y.max > zoomed.y.min)) return;
    zoom_ = TDataRange{Zoomable(zoomed.x, layout.plot.width()),
                       Zoomable(zoomed.y, layout.plot.height())};
}

// The data follow the mouse: the ranges move against it by what the pixels
// it travelled are worth.
void TChart::Pan(QPoint to) {
    const QPoint move = to - dragFrom_;
    const QRect plot = PlotRect();
    if (plot.width() < 2 || plot.height() < 2) return;
    if (move.isNull() && !zoom_) return;
    const double xPerPixel = (panFrom_.x.max - panFrom_.x.min) / (plot.width() - 1);
    const double yPerPixel = (panFrom_.y.max - panFrom_.y.min) / (plot.height() - 1);
    const double dx = -move.x() * xPerPixel;
    const double dy = move.y() * yPerPixel;
    // An axis that would leave the numbers a double holds stays where it is.
    const TDataRange current = zoom_ ? *zoom_ : panFrom_;
    const auto moved = [](TRange from, double by, TRange stay) {
        const TRange to{from.min + by, from.max + by};
        const bool mappable = std::isfinite(to.min) && std::isfinite(to.max) &&
                              std::isfinite(to.max - to.min) && to.max > to.min;
        return mappable ? to : stay;
    };
    zoom_ = TDataRange{moved(panFrom_.x, dx, current.x), moved(panFrom_.y, dy, current.y)};
    update();
}

TChartSink::TChartSink(TLineSeries& series1, TLineSeries& series2, TLineSeries& series3)
    : series_{&series1, &series2, &series3} {}

void TChartSink::OnStart() {
    for (TLineSeries* series : series_) series->Clear();
}

void TChartSink::OnPoint(const TFlightPoint& point) {
    ForEachSeriesPoint(point, [this](TSeriesId s, double x, double y, TPointKind kind) {
        series_[s]->AddPoint(x, y, kind);
    });
}
