/*
 * A Qt widget that plots line series with a title, a rotated left axis title, grid, ticks and
 * labels, and lets the mouse zoom and pan. Each series feeds points into its own TSeriesData.
 * Every change goes through MarkDirty, which bumps a generation counter and asks for one repaint.
 * Each paint recomputes the whole TLayout from the size, font and visible range. It then draws the
 * lines from a cached image that is rebuilt only when the generation, device size, ranges or pixel
 * ratio change. Zoom and pan both set zoom_, which overrides the range taken from the data.
 */
#include "chart.h"

#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdlib>

#include "axis.h"
#include "plot.h"

namespace {

constexpr int kTickLength = 4;  // px, ticks point out of the plot area
constexpr int kLabelGap = 2;    // px between a tick and its label
constexpr int kMinDrag = 4;     // px the mouse must move for a drag to count
const QColor kGridColour(224, 224, 224);

// Takes the font by value, so the widget's own font is never made bold.
QFont TitleFont(QFont font) {
    font.setBold(true);
    return font;
}

QString Label(double value, TTickStep step, const QString& separator) {
    return QString::fromStdString(TickLabel(value, step, separator.toStdString()));
}

}  // namespace

// Where everything goes at one size of the widget.
struct TChart::TLayout {
    QRect title;
    QRect plot;               // the lines' area; the axes run along its left and bottom
    int axisTitleCentre = 0;  // x of the middle of the rotated left axis title
    // Empty when neither zoom_ nor the data give a range. Layout then returns before the maps,
    // steps, ticks and labels are set, and they keep their defaults.
    std::optional<TDataRange> range;
    TAxisMap xMap;  // values to widget pixels
    TAxisMap yMap;
    TTickStep xStep, yStep;
    std::vector<double> xTicks, yTicks;
    QStringList xLabels, yLabels;
};

// The chart is the QObject parent, so it deletes the series. The name becomes the object name.
TLineSeries::TLineSeries(TChart* chart, const QString& name, TPlotColour seriesColour)
    : QObject(chart), chart_(chart), seriesColour_(seriesColour) {
    setObjectName(name);
}

// Every change passes through MarkDirty, so the cached lines image is rebuilt on the next paint.
void TLineSeries::AddPoint(double x, double y, TPlotColour colour) {
    data_.AddPoint(x, y, colour);
    chart_->MarkDirty();
}

void TLineSeries::Clear() {
    data_.Clear();
    chart_->MarkDirty();
}

// The global qualifier reaches the free function, which this member's name would otherwise hide.
void TLineSeries::AddEqualAxesPoints(double maxRange1, double maxAltitude1) {
    ::AddEqualAxesPoints(data_, maxRange1, maxAltitude1);
    chart_->MarkDirty();
}

// WA_OpaquePaintEvent holds because paintEvent first fills the whole widget white.
TChart::TChart(QWidget* parent)
    : QWidget(parent), decimalSeparator_(QLocale::system().decimalPoint()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TChart::SetTitle(const QString& title) {
    title_ = title;
    update();
}

void TChart::SetLeftAxisTitle(const QString& title) {
    leftAxisTitle_ = title;
    update();
}

TLineSeries* TChart::AddSeries(const QString& name, TPlotColour seriesColour) {
    auto* series = new TLineSeries(this, name, seriesColour);  // owned as a child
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

// The generation moves on every call, so the cache key changes even for edits made while a repaint
// is pending. update is called only once until paintEvent clears dirty_. 10000 AddPoint calls
// before a paint bump the generation 10000 times but call update once.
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
    return ::DataRange(data);
}

// A zoom or pan range is used as it stands. Otherwise each axis of the data range goes through
// ShownRange.
std::optional<TDataRange> TChart::VisibleRange() const {
    if (zoom_) return zoom_;
    const auto data = DataRange();
    if (!data) return std::nullopt;
    return TDataRange{ShownRange(data->x), ShownRange(data->y)};
}

// Rebuilt from scratch on every call. The y labels come before the x axis because their width
// fixes the plot's left edge.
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
    // With a height of 300, a 16 px font and no title, top is 0 + 8 + 1 = 9, and the plot is 300 −
    // 9 − 1 − 4 − 2 − 16 = 268 px high.
    const int plotHeight =
        std::max(0, height - top - 1 - kTickLength - kLabelGap - metrics.height());

    // Left axis labels first: their width decides where the plot starts.
    if (layout.range && plotHeight > 1) {
        // About one interval per two and a half label heights, and at least one: 268 / (16 × 5 /
        // 2) = 268 / 40 gives 6.
        const int intervals = std::max(1, plotHeight / (metrics.height() * 5 / 2));
        layout.yStep = TickStep(layout.range->y.max - layout.range->y.min, intervals);
        layout.yTicks = TickValues(layout.range->y, layout.yStep);
        for (const double v : layout.yTicks) {
            layout.yLabels << Label(v, layout.yStep, decimalSeparator_);
        }
    }
    // Starts at the width of one digit, so the margin keeps some width when there are no labels.
    int labelWidth = metrics.horizontalAdvance(QStringLiteral("0"));
    for (const QString& label : layout.yLabels) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));
    }
    const int axisTitleWidth = leftAxisTitle_.isEmpty() ? 0 : metrics.height() + 4;
    layout.axisTitleCentre = 2 + axisTitleWidth / 2;
    // From the left: 2 px, the axis title column, the widest label, the gap, the tick, and 1 px
    // for the axis line.
    const int left = 2 + axisTitleWidth + labelWidth + kLabelGap + kTickLength + 1;
    const int plotWidth = std::max(0, width - marginRight - left);
    layout.plot = QRect(left, top, plotWidth, plotHeight);

    // Without a range or room, the y ticks already made are dropped. xTicks were never filled and
    // the maps stay default.
    if (!layout.range || plotWidth < 2 || plotHeight < 2) {
        layout.yTicks.clear();
        layout.yLabels.clear();
        return layout;
    }
    // QRect::right() is left + width − 1, so the extreme values fall on the plot's first and last
    // pixel columns.
    layout.xMap = TAxisMap(layout.range->x, layout.plot.left(), layout.plot.right());
    layout.yMap = TAxisMap(layout.range->y, layout.plot.bottom(), layout.plot.top());

    // Bottom axis: as many ticks as the widest label leaves room for, with a
    // gap of two characters between labels; the labels' width depends on
    // the step, so settle it in a few rounds.
    const double xSpan = layout.range->x.max - layout.range->x.min;
    int intervals = std::max(1, plotWidth / 60);
    // At most four rounds. A round stops the search when its labels fit all its intervals or as
    // many as were asked for. For example, 600 px gives 10 intervals; with 11 ticks and a widest
    // label plus gap of 64 px, only 9 fit, so the next round asks for 9.
    for (int round = 0; round < 4; ++round) {
        layout.xStep = TickStep(xSpan, intervals);
        layout.xTicks = TickValues(layout.range->x, layout.xStep);
        layout.xLabels.clear();
        int widest = 1;
        for (const double v : layout.xTicks) {
            layout.xLabels << Label(v, layout.xStep, decimalSeparator_);
            widest = std::max(widest, metrics.horizontalAdvance(layout.xLabels.back()));
        }
        const int fits = std::max(1, plotWidth / (widest + 2 * metrics.averageCharWidth()));
        if (fits >= static_cast<int>(layout.xTicks.size()) - 1 || fits >= intervals) break;
        intervals = fits;
    }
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

// The lines of all series as an image of the plot in device pixels, kept between paints. It needs
// layout.range to be set, which paintEvent ensures.
const QImage& TChart::LinesImage(const TLayout& layout, qreal pixelRatio) {
    const QSize deviceSize(qRound(layout.plot.width() * pixelRatio),
                           qRound(layout.plot.height() * pixelRatio));
    const TDataRange& range = *layout.range;
    const TLinesKey key{generation_, deviceSize,  range.x.min,
                        range.x.max, range.y.min, range.y.max};
    if (key == linesKey_ && lines_.devicePixelRatio() == pixelRatio) return lines_;

    // Reallocated only on a size change; otherwise the same memory is cleared.
    if (lines_.size() != deviceSize) {
        lines_ = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    }
    lines_.fill(Qt::transparent);
    lines_.setDevicePixelRatio(pixelRatio);
    // Four bytes a pixel, so bytesPerLine / 4 is the stride in pixels.
    const TPixelBuffer buffer{reinterpret_cast<std::uint32_t*>(lines_.bits()), deviceSize.width(),
                              deviceSize.height(), lines_.bytesPerLine() / 4};
    // Pixel centres: the lowest value on the first column or the last row.
    const TAxisMap xMap(range.x, 0.0, deviceSize.width() - 1.0);
    const TAxisMap yMap(range.y, deviceSize.height() - 1.0, 0.0);
    // Each segment takes the colour of its later point.
    for (const TLineSeries* series : series_) {
        DrawLineSeries(buffer, series->Data().Points(), xMap, yMap);
    }
    linesKey_ = key;
    return lines_;
}

// dirty_ is cleared first, so a MarkDirty after this point asks for another paint. The layers are
// drawn back to front: white, titles, grid, cached lines, ticks and labels, axes, then the zoom
// rectangle.
void TChart::paintEvent(QPaintEvent*) {
    dirty_ = false;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const TLayout layout = Layout(size());
    const QFontMetrics metrics(font());
    const QRect& plot = layout.plot;

    if (!title_.isEmpty()) {
        painter.setFont(TitleFont(font()));
        painter.setPen(Qt::black);
        painter.drawText(layout.title, Qt::AlignCenter, title_);
        painter.setFont(font());
    }
    // A plot under 2 px either way leaves only the title: no axes, grid or lines.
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

    if (layout.range) {
        std::vector<int> xAt, yAt;
        // Rounded once and shared by grid lines and tick marks, so both line up.
        for (const double v : layout.xTicks) xAt.push_back(qRound(layout.xMap.ToPixel(v)));
        for (const double v : layout.yTicks) yAt.push_back(qRound(layout.yMap.ToPixel(v)));

        painter.setPen(QPen(kGridColour, 0));
        for (const int x : xAt) painter.drawLine(x, plot.top(), x, plot.bottom());
        for (const int y : yAt) painter.drawLine(plot.left(), y, plot.right(), y);

        // The image carries the device pixel ratio, so it covers exactly the plot in logical
        // pixels.
        painter.drawImage(plot.topLeft(),
                          LinesImage(layout, painter.device()->devicePixelRatioF()));

        painter.setPen(QPen(Qt::black, 0));
        const int axisRow = plot.bottom() + 1;
        const int axisColumn = plot.left() - 1;
        for (std::size_t i = 0; i < xAt.size(); ++i) {
            painter.drawLine(xAt[i], axisRow, xAt[i], axisRow + kTickLength);
            const int advance = metrics.horizontalAdvance(layout.xLabels[i]);
            // Centred on the tick but kept inside the widget. The max with 0 keeps clamp's bounds
            // ordered when a label is wider than the widget.
            const int x = std::clamp(xAt[i] - advance / 2, 0, std::max(0, width() - advance));
            painter.drawText(QPoint(x, axisRow + kTickLength + kLabelGap + metrics.ascent()),
                             layout.xLabels[i]);
        }
        for (std::size_t i = 0; i < yAt.size(); ++i) {
            painter.drawLine(axisColumn - kTickLength, yAt[i], axisColumn, yAt[i]);
            const int advance = metrics.horizontalAdvance(layout.yLabels[i]);
            const int top = std::clamp(yAt[i] - metrics.height() / 2, 0,
                                       std::max(0, height() - metrics.height()));
            painter.drawText(
                QPoint(axisColumn - kTickLength - kLabelGap - advance, top + metrics.ascent()),
                layout.yLabels[i]);
        }
    }

    // The axes over the ends of the grid.
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(plot.left() - 1, plot.top(), plot.left() - 1, plot.bottom() + 1);
    painter.drawLine(plot.left() - 1, plot.bottom() + 1, plot.right(), plot.bottom() + 1);

    if (drag_ == dgZoom && dragTo_ != dragFrom_) {
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(dragFrom_, dragTo_).normalized());
    }
}

// One drag at a time. A right drag starts only when there is a range to pan, which is saved in
// panFrom_.
void TChart::mousePressEvent(QMouseEvent* event) {
    if (drag_ != dgNone) return;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        drag_ = dgZoom;
    } else if (event->button() == Qt::RightButton) {
        const auto range = VisibleRange();
        if (!range) return;
        drag_ = dgPan;
        panFrom_ = *range;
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
        Pan(at);
    }
}

// A drag ends only on the release of the button that started it. drag_ is cleared before the
// repaint, so the rectangle disappears.
void TChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (drag_ == dgZoom && event->button() == Qt::LeftButton) {
        drag_ = dgNone;
        EndZoomDrag(at);
        update();
    } else if (drag_ == dgPan && event->button() == Qt::RightButton) {
        Pan(at);
        drag_ = dgNone;
    }
}

// A rectangle dragged towards the lower right becomes the new ranges; a drag
// the other way brings back axes that follow the data.
void TChart::EndZoomDrag(QPoint to) {
    const QPoint move = to - dragFrom_;
    // A move under 4 px on both axes counts as a click: a move of (3, −2) is ignored.
    if (std::max(std::abs(move.x()), std::abs(move.y())) < kMinDrag) return;
    // Any drag leftwards or upwards, such as (−10, 20), drops the zoom.
    if (move.x() <= 0 || move.y() <= 0) {
        zoom_.reset();
        return;
    }
    const TLayout layout = Layout(size());
    if (!layout.range) return;
    // Only the part of the rectangle inside the plot counts.
    const QRect area = QRect(dragFrom_, to).intersected(layout.plot);
    if (area.width() < 2 || area.height() < 2) return;
    const TDataRange zoomed{{layout.xMap.ToValue(area.left()), layout.xMap.ToValue(area.right())},
                            {layout.yMap.ToValue(area.bottom()), layout.yMap.ToValue(area.top())}};
    // Past the resolution of the numbers there is nothing more to see.
    if (!(zoomed.x.max > zoomed.x.min) || !(zoomed.y.max > zoomed.y.min)) return;
    zoom_ = zoomed;
}

// The data follow the mouse: the ranges move against it by what the pixels
// it travelled are worth.
void TChart::Pan(QPoint to) {
    // Always offset from the range at the press, never the last move, so rounding never
    // accumulates.
    const QPoint move = to - dragFrom_;
    const QRect plot = PlotRect();
    if (plot.width() < 2 || plot.height() < 2) return;
    // A right click without movement leaves axes that follow the data unfrozen.
    if (move.isNull() && !zoom_) return;
    // The range spans width − 1 pixel steps. With x from 0 to 100 over 101 px, a 10 px drag right
    // gives −10 to 90, so the data follow the mouse.
    const double xPerPixel = (panFrom_.x.max - panFrom_.x.min) / (plot.width() - 1);
    const double yPerPixel = (panFrom_.y.max - panFrom_.y.min) / (plot.height() - 1);
    const double dx = -move.x() * xPerPixel;
    const double dy = move.y() * yPerPixel;
    zoom_ = TDataRange{{panFrom_.x.min + dx, panFrom_.x.max + dx},
                       {panFrom_.y.min + dy, panFrom_.y.max + dy}};
    update();
}

// A series id indexes the three series directly, so it must be 0, 1 or 2.
TChartSink::TChartSink(TLineSeries& series1, TLineSeries& series2, TLineSeries& series3)
    : series_{&series1, &series2, &series3} {}

void TChartSink::Clear(TSeriesId series) {
    series_[series]->Clear();
}

void TChartSink::AddPoint(const TPlotPoint& point) {
    series_[point.series]->AddPoint(point.x, point.y, point.colour);
}
