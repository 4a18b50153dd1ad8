#pragma once
// The chart widget: line series over two automatic axes, with the mouse zoom
// and pan. It only paints and handles the mouse. The points live in the
// series (lineseries.h); where everything goes is the layout's
// (chartlayout.h); the ranges a drag leaves are the zoom and pan's
// (zoompan.h); the pictures of the lines (linesimage.h), the frame
// (chartframe.h), the legend (legend.h), the read-out (readout.h), the menu
// (chartmenu.h) and the output to images and SVG (picture.h) each have their
// own file.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "charts/bands.h"
#include "charts/chartlayout.h"
#include "charts/keptlines.h"
#include "charts/legend.h"
#include "charts/lineseries.h"
#include "charts/linesimage.h"
#include "charts/readout.h"
#include "charts/zoompan.h"
#include "results/series.h"

class QIODevice;
class QMenu;
class QPainter;

class TChart : public QWidget {
    Q_OBJECT
  public:
    explicit TChart(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const { return title_; }
    void SetLeftAxisTitle(const QString& title);
    QString LeftAxisTitle() const { return leftAxisTitle_; }

    // Series `id` of the flights shown, drawn after those added before;
    // owned by the chart.
    TLineSeries* AddSeries(const QString& name, TSeriesId id);
    // Points that are no flight's (a motor's thrust curve), drawn as a
    // flight's series is, with the same read-out and axes: `data` is not
    // owned and must outlive the chart; MarkDirty tells when it changes.
    TLineSeries* AddSeries(const QString& name, const TSeriesData& data);
    const std::vector<TLineSeries*>& Series() const { return series_; }

    // The decimal separator of the axis labels; the system locale's at first.
    void SetDecimalSeparator(const QString& separator);
    QString DecimalSeparator() const { return decimalSeparator_; }

    // Equal axes: a unit across takes as many pixels as a unit up, the axis
    // of the finer scale widened about its middle to the other's (a map seen
    // from above), zoomed or not. Off at first.
    void SetEqualScale(bool equal);
    bool EqualScale() const { return equalScale_; }

    // Zoomed or panned: the axes keep their ranges instead of following the
    // data, through later changes of the data, until the zoom is undone.
    bool Zoomed() const { return zoomPan_.Zoom().has_value(); }
    void UndoZoom();
    // The axis ranges on screen: the zoomed ones, or those of the data of
    // all the series (widened around the value on an axis with no extent);
    // nothing when the chart is not zoomed and holds no point.
    std::optional<TDataRange> VisibleRange() const;

    // The area the lines are drawn in at the current size: its first and
    // last columns are the ends of the bottom axis, its bottom and top rows
    // those of the left axis.
    QRect PlotRect() const;
    // The tick labels along each axis at the current size, left to right and
    // bottom to top.
    QStringList BottomAxisLabels() const;
    QStringList LeftAxisLabels() const;
    // Where those labels are drawn, in the same order; no two of an axis
    // overlap.
    std::vector<QRect> BottomAxisLabelRects() const;
    std::vector<QRect> LeftAxisLabelRects() const;

    // The marks drawn over the lines; they leave the axes as they are,
    // unless the axes are to cover them (the pad on a map seen from above).
    void SetMarkers(std::vector<TChartMarker> markers);
    void SetAxesCoverMarkers(bool cover);
    const std::vector<TChartMarker>& Markers() const { return markers_; }
    // Where the labels of the visible marks are drawn at the current size;
    // no two overlap while the plot has room above them.
    std::vector<QRect> MarkerLabelRects() const;

    // What the chart draws: the current flight's series (`current` is not
    // owned: it must outlive its showing, and MarkDirty tells when its points
    // change; none draws no current lines), and beneath them the kept flights,
    // in the order given (a later one over an earlier one). The axes cover
    // them all.
    void SetFlights(const TFlight* current, std::vector<TKeptLines> kept);
    const TFlight* CurrentFlight() const { return current_; }
    const std::vector<TKeptLines>& KeptFlights() const { return kept_; }
    // How sure the flight is, drawn beneath every line with its own legend
    // entry after the kept flights'; the axes cover it. An empty band takes
    // it away.
    void SetBand(TChartBand band);
    const TChartBand& Band() const { return band_; }
    // What a colour of the current flight's lines stands for, as legend
    // entries after the band's; none at first.
    void SetColourEntries(std::vector<TLegendEntry> entries);
    const std::vector<TLegendEntry>& ColourEntries() const { return colourEntries_; }
    // Where each legend entry is drawn at the current size, in order: the
    // kept flights', the band's, then the colours'; none without any.
    std::vector<QRect> LegendEntryRects() const;

    // The text shown beside the mouse for a point of a series; without one
    // the chart shows no read-out.
    using TReadOut = std::function<QString(std::size_t series, const TSeriesPoint& point)>;
    void SetReadOut(TReadOut readOut);
    // A read-out that needs more than the point (the time and altitude of a
    // ground track's point): the series' data and the point's index in it;
    // it replaces the read-out above.
    using TIndexedReadOut =
        std::function<QString(std::size_t series, const TSeriesData& data, std::size_t index)>;
    void SetIndexedReadOut(TIndexedReadOut readOut);
    // The point the read-out shows for the mouse at `at`: the nearest point of
    // the current or the kept flights within a few pixels, the current one's
    // on equal distances; nothing outside the plot area.
    std::optional<THoverPoint> HoverPointAt(QPoint at) const;
    // The read-out's text for the mouse at `at`, empty when none is shown; a
    // kept flight's point is read under the flight's legend label.
    QString ReadOutAt(QPoint at) const;

    // The chart drawn afresh at `size`, without the mouse's read-out.
    QImage RenderImage(QSize size);
    // The chart as SVG at `size`: text and axes as text and lines, each line of
    // a series one path per colour along it (one path for a series of one
    // colour, as the altitude line and the kept flights are). False when the
    // device could not be written.
    bool RenderSvg(QIODevice* device, QSize size, const QString& title);

    // The context menu for a click at `at`: "Retirer ce vol" on a legend
    // entry, then the chart's actions (QWidget::actions()).
    std::unique_ptr<QMenu> ContextMenu(QPoint at);

    // The data changed: the chart is redrawn once, when the event loop next
    // paints. Repeated calls before that paint cost one comparison each.
    void MarkDirty();

    QSize sizeHint() const override { return {337, 337}; }

  signals:
    // "Retirer ce vol" was chosen on the legend entry of kept flight `index`.
    void RemoveKeptRequested(int index);
    // The chart took the focus from a click.
    void FocusTaken();

  protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TChartLayout Layout(QSize size) const;
    std::optional<TDataRange> DataRange() const;
    // The ranges shown at `size`: the visible ones, made equal in scale when
    // asked for.
    std::optional<TDataRange> RangeAt(QSize size) const;
    bool HasReadOut() const { return readOut_ || indexedReadOut_; }
    std::vector<const TSeriesData*> CurrentData() const;
    void Paint(QPainter& painter, QSize size, bool vector, bool withHover);
    void PaintLineImages(QPainter& painter, const TChartLayout& layout, const QRect& area,
                         double ratio);
    void PaintOverlays(QPainter& painter, const TChartLayout& layout, bool vector, bool withHover);
    std::vector<TLegendEntry> LegendEntries() const;
    std::vector<QRect> LegendRects(const TChartLayout& layout) const;
    std::optional<THoverPoint> HoverPoint(const TChartLayout& layout, QPoint at) const;
    const TSeriesPoint& PointOf(const THoverPoint& hover) const;
    QString ReadOutText(const THoverPoint& hover) const;
    void ShowContextMenu(QPoint at, QPoint globalAt);

    QString title_;
    QString leftAxisTitle_;
    QString decimalSeparator_;
    std::vector<TLineSeries*> series_;
    bool dirty_ = false;
    std::uint64_t generation_ = 0;  // counts the changes of the data
    TZoomPan zoomPan_;

    std::vector<TChartMarker> markers_;
    const TFlight* current_ = nullptr;
    std::vector<TKeptLines> kept_;
    TChartBand band_;
    std::vector<TLegendEntry> colourEntries_;
    // Counts the changes of the kept flights, of the band and of the legend.
    std::uint64_t keptGeneration_ = 0;
    TLinesImage lines_;
    TLinesImage keptLines_;
    int legendCorner_ = 0;
    TLegend legend_;
    TReadOut readOut_;
    TIndexedReadOut indexedReadOut_;
    bool equalScale_ = false;
    bool axesCoverMarkers_ = false;
    std::optional<QPoint> hoverAt_;
};
