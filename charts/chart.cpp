/*
 * A widget that plots line series, kept flights and a dispersion band, with markers, a legend and
 * a hover read-out, both on screen and for raster or SVG export. Setters store their data and
 * either just ask for a repaint or, through MarkDirty, also bump generation_ or keptGeneration_.
 * Those counters are handed, with each paint, to the cached pictures of the current and kept
 * lines. Every layout is derived afresh from the size, the texts and RangeAt, which takes the zoom
 * from zoomPan_ or else the data range, widened for equal scale. Mouse and key events drive
 * zoomPan_ and the context menu.
 */
#include "charts/chart.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "charts/chartfonts.h"
#include "charts/chartframe.h"
#include "charts/chartmenu.h"
#include "charts/picture.h"
#include "charts/vectorlines.h"
#include "plot/axis.h"
#include "plot/plot.h"

namespace {

const QColor kMarkerColour(64, 64, 64);

}  // namespace

// The decimal separator starts as the system locale's and stays so until SetDecimalSeparator
// changes it.
TChart::TChart(QWidget* parent)
    : QWidget(parent), decimalSeparator_(QLocale::system().decimalPoint()) {
    // Paint fills the whole widget with white first, so Qt need not clear it beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Clicked, a chart takes the focus for its shortcuts; Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    // Tracking delivers mouse moves with no button held, which the hover read-out needs.
    setMouseTracking(true);
}

void TChart::SetMarkers(std::vector<TChartMarker> markers) {
    // Markers are painted over the pictures on each pass, so a repaint is enough. If they widen
    // the axes, the new range reaches the pictures through the layout.
    markers_ = std::move(markers);
    update();
}

void TChart::SetAxesCoverMarkers(bool cover) {
    axesCoverMarkers_ = cover;
    update();
}

void TChart::SetFlights(const TFlight* current, std::vector<TKeptLines> kept) {
    // Only the pointer is kept, not owned, so the caller keeps the flight alive. Both counters
    // move: keptGeneration_ here and generation_ through MarkDirty.
    current_ = current;
    kept_ = std::move(kept);
    ++keptGeneration_;
    MarkDirty();
}

void TChart::SetBand(TChartBand band) {
    band_ = std::move(band);
    ++keptGeneration_;  // the kept picture and the legend hold it
    MarkDirty();
}

void TChart::SetColourEntries(std::vector<TLegendEntry> entries) {
    // Unchanged entries leave the kept picture and the legend alone instead of redrawing them.
    if (entries == colourEntries_) return;
    colourEntries_ = std::move(entries);
    ++keptGeneration_;  // the legend's picture holds them
    MarkDirty();
}

void TChart::SetReadOut(TReadOut readOut) {
    readOut_ = std::move(readOut);
    update();
}

void TChart::SetIndexedReadOut(TIndexedReadOut readOut) {
    // When set, this read-out is preferred over the one from SetReadOut; see ReadOutText.
    indexedReadOut_ = std::move(readOut);
    update();
}

void TChart::SetEqualScale(bool equal) {
    // Equal scale changes the ranges, so the pictures must be drawn again.
    equalScale_ = equal;
    MarkDirty();
}

void TChart::SetTitle(const QString& title) {
    title_ = title;
    update();
}

void TChart::SetLeftAxisTitle(const QString& title) {
    leftAxisTitle_ = title;
    update();
}

TLineSeries* TChart::AddSeries(const QString& name, TSeriesId id) {
    // series_ holds raw pointers to these children, which Qt frees along with the chart.
    auto* series = new TLineSeries(this, name, id);  // owned as a child
    series_.push_back(series);
    MarkDirty();
    return series;
}

TLineSeries* TChart::AddSeries(const QString& name, const TSeriesData& data) {
    auto* series = new TLineSeries(this, name, data);  // owned as a child
    series_.push_back(series);
    MarkDirty();
    return series;
}

void TChart::SetDecimalSeparator(const QString& separator) {
    decimalSeparator_ = separator;
    update();
}

void TChart::UndoZoom() {
    // A repaint is enough here, because the zoom changes the range each picture is given at the
    // next paint.
    zoomPan_.Undo();
    update();
}

void TChart::MarkDirty() {
    // The counter moves on every call, so the current-lines picture sees each change, while update
    // is asked only once between paints. Three changes before a paint add 3 to generation_ and
    // make one request; paintEvent clears the flag.
    ++generation_;
    if (dirty_) return;
    dirty_ = true;
    update();
}

std::vector<const TSeriesData*> TChart::CurrentData() const {
    std::vector<const TSeriesData*> data;
    data.reserve(series_.size());
    // Pointers into the series' own data, valid only as long as the series live.
    for (const TLineSeries* series : series_) data.push_back(&series->Data());
    return data;
}

std::optional<TDataRange> TChart::DataRange() const {
    std::vector<const TSeriesData*> data = CurrentData();
    for (const TKeptLines& kept : kept_)
        for (const auto& series : kept.series)
            if (series) data.push_back(series.get());
    // Example: series with x from 0 to 10 and a band with x from −1 to 8 give x from −1 to 10.
    std::optional<TDataRange> range = ::DataRange(data);
    if (const auto band = BandRange(band_)) {
        // A band alone, with no series data, still gives the axes a range.
        if (!range) return band;
        range->x = {std::min(range->x.min, band->x.min), std::max(range->x.max, band->x.max)};
        range->y = {std::min(range->y.min, band->y.min), std::max(range->y.max, band->y.max)};
    }
    // Markers only widen a range already found. With no data and no band, markers alone give no
    // range.
    if (axesCoverMarkers_ && range)
        for (const TChartMarker& m : markers_) {
            range->x = {std::min(range->x.min, m.x), std::max(range->x.max, m.x)};
            range->y = {std::min(range->y.min, m.y), std::max(range->y.max, m.y)};
        }
    return range;
}

std::optional<TDataRange> TChart::VisibleRange() const {
    return RangeAt(size());
}

std::optional<TDataRange> TChart::RangeAt(QSize size) const {
    // A zoom, once set, replaces the data range outright.
    std::optional<TDataRange> range = zoomPan_.Zoom();
    if (!range) {
        const auto data = DataRange();
        if (!data) return std::nullopt;
        range = TDataRange{ShownRange(data->x), ShownRange(data->y)};
    }
    if (!equalScale_) return range;
    // The plot's size depends on the labels of the left axis, which depend
    // on its range: each pass only widens, and the labels settle in a pass
    // or two.
    const TChartTexts texts{title_, leftAxisTitle_, decimalSeparator_};
    const TTextMeasure text = MeasureOf(font()), title = MeasureOf(TitleFont(font()));
    // Example: a plot 401 by 201 pixels (400 and 200 across) over x and y from 0 to 100 gives 0.25
    // and 0.5 per pixel. The larger, 0.5, widens x to a half of 100 around 50, so −50 to 150, and
    // leaves y unchanged.
    for (int pass = 0; pass < 4; ++pass) {
        const TChartLayout layout = LayOutChart(size, texts, range, text, title);
        if (!layout.Drawable()) break;
        const double across = layout.plot.width() - 1, up = layout.plot.height() - 1;
        const double perPixel =
            std::max((range->x.max - range->x.min) / across, (range->y.max - range->y.min) / up);
        // A plot one pixel wide or high divides by zero above; a non-finite scale ends the loop
        // and keeps the range as it is.
        if (!std::isfinite(perPixel)) break;
        bool widened = false;
        for (auto [axis, pixels] : {std::pair{&range->x, across}, std::pair{&range->y, up}}) {
            const double half = perPixel * pixels / 2.0;
            // Each end is halved before adding, so two huge ends cannot overflow their sum.
            const double middle = axis->min / 2.0 + axis->max / 2.0;
            // The range is only widened, never narrowed, and only by more than a billionth of the
            // half, so rounding alone never counts as a change.
            if (middle - half < axis->min - half * 1e-9) {
                *axis = {middle - half, middle + half};
                widened = true;
            }
        }
        // Once no axis has moved the layout has settled; the loop runs four passes at most.
        if (!widened) break;
    }
    return range;
}

TChartLayout TChart::Layout(QSize size) const {
    // Laid out anew on each call, with nothing cached, so each accessor below costs a full layout.
    // A render at another size gets its own range.
    return LayOutChart(size, {title_, leftAxisTitle_, decimalSeparator_}, RangeAt(size),
                       MeasureOf(font()), MeasureOf(TitleFont(font())));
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

std::vector<QRect> TChart::MarkerLabelRects() const {
    std::vector<QRect> rects;
    for (const TMarkerPlace& place :
         PlaceMarkers(Layout(size()), markers_, MeasureOf(SmallFont(font()))))
        rects.push_back(place.label);
    return rects;
}

std::vector<TLegendEntry> TChart::LegendEntries() const {
    // The order matters: the first kept_.size() entries belong to the kept flights, so ContextMenu
    // and event can match a legend row's index to kept_.
    std::vector<TLegendEntry> entries = ::LegendEntries(kept_);
    if (!band_.Empty()) entries.push_back({kBandColour, band_.label, true});
    entries.insert(entries.end(), colourEntries_.begin(), colourEntries_.end());
    return entries;
}

std::vector<QRect> TChart::LegendRects(const TChartLayout& layout) const {
    return LegendRows(layout, LegendLabels(LegendEntries()), legendCorner_,
                      MeasureOf(SmallFont(font())));
}

std::vector<QRect> TChart::LegendEntryRects() const {
    return LegendRects(Layout(size()));
}

void TChart::paintEvent(QPaintEvent*) {
    // Cleared before painting, so a MarkDirty during or after this paint asks for another.
    dirty_ = false;
    QPainter painter(this);
    Paint(painter, size(), false, true);
}

void TChart::Paint(QPainter& painter, QSize size, bool vector, bool withHover) {
    // The white fill is what lets the widget declare WA_OpaquePaintEvent.
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const TChartLayout layout = Layout(size);
    PaintFrameTexts(painter, layout, {title_, leftAxisTitle_, decimalSeparator_}, font());
    // The title and axis titles are drawn before this check, so a chart too small for a plot still
    // shows them.
    if (layout.plot.width() < 2 || layout.plot.height() < 2) return;
    // In raster painting, the line pictures go inside the grid-and-axes pass, which supplies the
    // area and the device pixel ratio.
    PaintGridAndAxes(painter, layout, [&](QPainter& to, const QRect& area, double ratio) {
        if (!vector) PaintLineImages(to, layout, area, ratio);
    });
    // For SVG, the band and the lines are drawn as vectors at ratio 1 after the grid and axes,
    // with no cached pictures.
    if (vector && layout.range) {
        PaintBand(painter, layout.plot, layout.xMap, layout.yMap, band_, 1.0);
        const std::vector<const TSeriesData*> current = CurrentData();
        PaintVectorLines(painter, layout.plot, layout.xMap, layout.yMap, current, kept_);
    }
    PaintOverlays(painter, layout, vector, withHover);

    // The zoom rectangle appears only on screen, during a zoom drag that has moved. normalized()
    // lets the drag go up or left.
    if (withHover && zoomPan_.Drag() == TZoomPan::dgZoom &&
        zoomPan_.DragTo() != zoomPan_.DragFrom()) {
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(zoomPan_.DragFrom(), zoomPan_.DragTo()).normalized());
    }
}

// The dispersion's band and the kept flights beneath, each flight in its tint
// over the flights before it, and the current flight on top, from their kept
// pictures; then the legend moves
// to where it hides the fewest line pixels.
void TChart::PaintLineImages(QPainter& painter, const TChartLayout& layout, const QRect& area,
                             double ratio) {
    const auto drawKept = [this, ratio](const TPixelBuffer& pixels, const TAxisMap& x,
                                        const TAxisMap& y) {
        if (!band_.Empty()) {
            // The band first, in the same kept picture: it is drawn again
            // only when it, the kept flights or the ranges change.
            QImage view(reinterpret_cast<uchar*>(pixels.bits), pixels.width, pixels.height,
                        pixels.stride * 4, QImage::Format_ARGB32_Premultiplied);
            // This painter ends with the block, so its writes are finished before DrawLineSeries
            // touches the same pixels.
            QPainter painter(&view);
            PaintBand(painter, view.rect(), x, y, band_, ratio);
        }
        // Kept flights are drawn in order, each over the ones before it.
        for (const TKeptLines& kept : kept_) {
            const TPlotColour tint = PlotColour(kept.tint.rgb());
            for (const auto& series : kept.series)
                if (series) DrawLineSeries(pixels, *series, x, y, tint);
        }
    };
    const auto drawCurrent = [this](const TPixelBuffer& pixels, const TAxisMap& x,
                                    const TAxisMap& y) {
        for (const TLineSeries* series : series_) DrawLineSeries(pixels, series->Data(), x, y);
    };
    const TDataRange& range = *layout.range;
    // The kept picture is drawn only when it holds something; the current lines are always drawn,
    // on top of it.
    const bool keptShown = !kept_.empty() || !band_.Empty();
    if (keptShown)
        painter.drawImage(area.topLeft(),
                          keptLines_.Image(keptGeneration_, area.size(), range, drawKept));
    painter.drawImage(area.topLeft(), lines_.Image(generation_, area.size(), range, drawCurrent));
    const auto corner = [&](std::initializer_list<const QImage*> images) {
        // legendCorner_ goes back in as the previous corner, with the line images as the pixels to
        // avoid.
        legendCorner_ = EmptiestCorner(layout, LegendLabels(LegendEntries()),
                                       MeasureOf(SmallFont(font())), area, ratio, images,
                                       legendCorner_);
    };
    // With no kept flights, no band and no colour entries, the legend keeps its corner.
    if (keptShown)
        corner({&lines_.Image(), &keptLines_.Image()});
    else if (!colourEntries_.empty())
        corner({&lines_.Image()});
}

// The marks, the legend and, on screen, the mouse's read-out with its
// crosshair, over everything else.
void TChart::PaintOverlays(QPainter& painter, const TChartLayout& layout, bool vector,
                           bool withHover) {
    if (!layout.Drawable()) return;
    const QFont small = SmallFont(font());
    const QFontMetrics smallMetrics(small);
    painter.save();
    painter.setFont(small);
    // Each marker gets a tick 1 pixel wide and 2 × kMarkerHalf + 1 tall, centred on its row, and a
    // label whose baseline sits one ascent below the label's top.
    for (const TMarkerPlace& place : PlaceMarkers(layout, markers_, MeasureOf(small))) {
        painter.fillRect(place.tick.x(), place.tick.y() - kMarkerHalf, 1, 2 * kMarkerHalf + 1,
                         kMarkerColour);
        painter.setPen(kMarkerColour);
        painter.drawText(QPoint(place.label.left(), place.label.top() + smallMetrics.ascent()),
                         place.text);
    }
    // The legend takes keptGeneration_, since its picture holds the kept flights, the band and the
    // colour entries.
    legend_.Paint(painter, LegendRects(layout), LegendEntries(), small, vector, keptGeneration_);
    // The read-out is shown only when no drag is under way, the mouse is over the chart and a
    // read-out function is set.
    if (withHover && zoomPan_.Drag() == TZoomPan::dgNone && hoverAt_ && HasReadOut()) {
        if (const auto hover = HoverPoint(layout, *hoverAt_)) {
            const TSeriesPoint& p = PointOf(*hover);
            // The crosshair sits on the nearest point, rounded to whole pixels, not on the mouse
            // itself.
            const QPoint point(static_cast<int>(std::lround(layout.xMap.ToPixel(p.x))),
                               static_cast<int>(std::lround(layout.yMap.ToPixel(p.y))));
            PaintReadOut(painter, layout.plot, point, *hoverAt_, this->size(), font(),
                         ReadOutText(*hover));
        }
    }
    painter.restore();
}

std::optional<THoverPoint> TChart::HoverPoint(const TChartLayout& layout, QPoint at) const {
    return NearestHoverPoint(layout, at, CurrentData(), kept_);
}

std::optional<THoverPoint> TChart::HoverPointAt(QPoint at) const {
    return HoverPoint(Layout(size()), at);
}

const TSeriesPoint& TChart::PointOf(const THoverPoint& hover) const {
    // A non-negative hover.kept picks that kept flight, and hover.series its series; otherwise
    // hover.series indexes series_.
    if (hover.kept >= 0) return (*kept_[hover.kept].series[hover.series])[hover.index];
    return series_[hover.series]->Data()[hover.index];
}

QString TChart::ReadOutText(const THoverPoint& hover) const {
    // The indexed read-out gets the whole series and the index, so it can look at neighbouring
    // points; the plain one gets only the point.
    const QString text =
        indexedReadOut_
            ? indexedReadOut_(hover.series,
                              hover.kept >= 0 ? *kept_[hover.kept].series[hover.series]
                                              : series_[hover.series]->Data(),
                              hover.index)
            : readOut_(hover.series, PointOf(hover));
    // A kept flight's read-out starts with the flight's label on a line of its own.
    return hover.kept >= 0 ? kept_[hover.kept].label + u'\n' + text : text;
}

QString TChart::ReadOutAt(QPoint at) const {
    if (!HasReadOut()) return {};
    const auto hover = HoverPointAt(at);
    if (!hover) return {};
    return ReadOutText(*hover);
}

QImage TChart::RenderImage(QSize size) {
    // No hover overlays appear in exports, and the size given, not the widget's, sets the layout.
    return PaintImage(size, font(),
                      [this, size](QPainter& painter) { Paint(painter, size, false, false); });
}

bool TChart::RenderSvg(QIODevice* device, QSize size, const QString& title) {
    return WriteSvg(device, size, title, font(),
                    [this, size](QPainter& painter) { Paint(painter, size, true, false); });
}

std::unique_ptr<QMenu> TChart::ContextMenu(QPoint at) {
    const std::vector<QRect> legend = LegendEntryRects();
    std::optional<std::size_t> entry;
    // The band's entry, after the kept flights', has no menu of its own.
    for (std::size_t i = 0; i < legend.size() && i < kept_.size() && !entry; ++i)
        if (legend[i].contains(at)) entry = i;
    // entry stays empty when the click is on no kept flight's row. The removal itself is left to
    // whoever receives RemoveKeptRequested.
    return ChartMenu(this, kept_, entry, actions(),
                     [this](int index) { emit RemoveKeptRequested(index); });
}

void TChart::ShowContextMenu(QPoint at, QPoint globalAt) {
    std::unique_ptr<QMenu> menu = ContextMenu(at);
    // An empty menu is never shown; the unique_ptr deletes it here.
    if (menu->isEmpty()) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalAt);
    // Qt takes over the menu once it is up, so the pointer must not delete it.
    menu.release();  // deleted when it closes
}

bool TChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::vector<QRect> legend = LegendEntryRects();
        // Rows past kept_.size() belong to the band and the colour entries, which carry no
        // details.
        for (std::size_t i = 0; i < legend.size() && i < kept_.size(); ++i) {
            if (legend[i].contains(help->pos()) && !kept_[i].details.isEmpty()) {
                // Passing the row keeps the tip up only while the mouse stays inside that row.
                QToolTip::showText(help->globalPos(), kept_[i].details, this, legend[i]);
                return true;
            }
        }
        // Handled here either way: the tip is hidden and QWidget's own tooltip handling is
        // skipped.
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
    // A mouse-made event is left to mouseReleaseEvent. Accepting it first keeps it from reaching
    // the parent.
    if (event->reason() == QContextMenuEvent::Mouse) return;
    // With no mouse over the chart, the menu opens at the plot's centre.
    const QPoint at = hoverAt_ ? *hoverAt_ : PlotRect().center();
    ShowContextMenu(at, mapToGlobal(at));
}

// The menu key and Shift+F10 open the menu of the focused chart.
void TChart::keyPressEvent(QKeyEvent* event) {
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (event->key() == Qt::Key_Menu || shiftF10) {
        event->accept();
        // As with the context menu event, the menu opens at the mouse if it is over the chart,
        // else at the plot's centre.
        const QPoint at = hoverAt_ ? *hoverAt_ : PlotRect().center();
        ShowContextMenu(at, mapToGlobal(at));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TChart::focusInEvent(QFocusEvent* event) {
    // Only focus taken by a click is reported; focus gained by other means emits nothing.
    if (event->reason() == Qt::MouseFocusReason) emit FocusTaken();
    QWidget::focusInEvent(event);
}

void TChart::leaveEvent(QEvent* event) {
    // Clearing the point removes the crosshair, and a repaint is asked for only if there was one.
    if (hoverAt_) {
        hoverAt_.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void TChart::mousePressEvent(QMouseEvent* event) {
    // The visible range goes along, so a zoom or a pan starts from what the chart shows.
    zoomPan_.Press(event->button(), event->position().toPoint(), VisibleRange());
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    switch (zoomPan_.Drag()) {
        case TZoomPan::dgZoom:
            zoomPan_.ZoomTo(at);
            update();
            break;
        case TZoomPan::dgPan:
            // A pan repaints only when PanTo reports that the view moved.
            if (zoomPan_.PanTo(at, PlotRect())) update();
            break;
        case TZoomPan::dgNone:
            // Every move without a drag repaints, to move the crosshair and the read-out.
            hoverAt_ = at;
            update();
            break;
        case TZoomPan::dgMenu:
            break;
    }
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A left release repaints only when ReleaseLeft reports a change.
        if (zoomPan_.ReleaseLeft(at, Layout(size()))) update();
    } else if (event->button() == Qt::RightButton) {
        const TZoomPan::TRightRelease released = zoomPan_.ReleaseRight(at, PlotRect());
        if (released.repaint) update();
        // The menu opens at the release's screen position, and only when ReleaseRight asks for it.
        if (released.menu) ShowContextMenu(at, event->globalPosition().toPoint());
    }
}
