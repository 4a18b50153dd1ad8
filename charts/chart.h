#pragma once
// The chart widget: line series over two automatic axes, with the mouse zoom
// and pan. It only paints and handles the mouse; the points live in the
// series model, the mapping and the ticks in axis.h, the drawing of the
// lines in plot.h.

#include <QColor>
#include <QImage>
#include <QObject>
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

#include "results/flight.h"
#include "results/series.h"

class TChart;
class QIODevice;
class QMenu;
class QPainter;

// A small labelled tick at a point of a chart (an event of the flight). The
// marks are drawn over the lines and never widen the axes.
struct TChartMarker {
    double x = 0.0;
    double y = 0.0;
    QString label;
};

// A kept flight as a chart shows it: its lines beneath the current ones, all
// in one tint, and an entry in the legend. `series` holds the kept flight's
// series in the order of the chart's own (TChart::Series()).
struct TKeptLines {
    std::vector<std::shared_ptr<const TSeriesData>> series;
    QColor tint;
    QString label;    // the legend entry
    QString details;  // the entry's tooltip: the flight's results
};

// What the mouse is over: the point nearest to it, of a series of the
// current flight (an index into TChart::Series()) or, when `kept` is not
// -1, of that kept flight (an index into its TKeptLines::series).
struct THoverPoint {
    std::size_t series;
    std::size_t index;
    int kept = -1;
};

// One series of a chart (a QObject child, objectName = its name): series
// `id` of the flight the chart shows (see TChart::SetFlights). A chart shown
// no flight draws the series' own points, added here.
class TLineSeries : public QObject {
    Q_OBJECT
  public:
    TLineSeries(TChart* chart, const QString& name, TSeriesId id);

    TSeriesId Id() const { return id_; }
    const TSeriesData& Data() const { return flight_ ? flight_->Series(id_) : data_; }

    // Inserts the point at its place in x order and marks the chart for a
    // redraw; nothing is drawn now.
    void AddPoint(double x, double y, TPointKind kind);
    // Removes every point and marks the chart for a redraw.
    void Clear();
    // Adds the two equal-axes points (see ::AddEqualAxesPoints) and marks the
    // chart for a redraw.
    void AddEqualAxesPoints(double maxRange1, double maxAltitude1);

    int Count() const { return static_cast<int>(Data().Count()); }

  private:
    friend class TChart;
    TChart* chart_;
    TSeriesId id_;
    const TFlight* flight_ = nullptr;
    TSeriesData data_;
};

class TChart : public QWidget {
    Q_OBJECT
  public:
    explicit TChart(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const { return title_; }
    void SetLeftAxisTitle(const QString& title);
    QString LeftAxisTitle() const { return leftAxisTitle_; }

    // A series drawn after those added before, series `id` of the flights
    // shown; owned by the chart.
    TLineSeries* AddSeries(const QString& name, TSeriesId id);
    // The flights drawn: `current` (not owned; it must outlive its showing,
    // and MarkDirty tells when its points change), none for the series' own
    // points, and the kept ones beneath it.
    void SetFlights(const TFlight* current, std::vector<TKeptLines> kept);
    const std::vector<TLineSeries*>& Series() const { return series_; }

    // The decimal separator of the axis labels; the system locale's at first.
    void SetDecimalSeparator(const QString& separator);
    QString DecimalSeparator() const { return decimalSeparator_; }

    // Zoomed or panned: the axes keep their ranges instead of following the
    // data, through later changes of the data, until the zoom is undone.
    bool Zoomed() const { return zoom_.has_value(); }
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

    // The marks drawn over the lines; they leave the axes as they are.
    void SetMarkers(std::vector<TChartMarker> markers);
    const std::vector<TChartMarker>& Markers() const { return markers_; }
    // Where the labels of the visible marks are drawn at the current size;
    // no two overlap while the plot has room above them.
    std::vector<QRect> MarkerLabelRects() const;

    // The kept flights drawn beneath the current series, in the order given
    // (a later one over an earlier one). The axes cover them too.
    void SetKeptFlights(std::vector<TKeptLines> kept);
    const std::vector<TKeptLines>& KeptFlights() const { return kept_; }
    // Where each legend entry is drawn at the current size, in order; none
    // without kept flights.
    std::vector<QRect> LegendEntryRects() const;

    // The text shown beside the mouse for a point of a series; without one
    // the chart shows no read-out.
    using TReadOut = std::function<QString(std::size_t series, const TSeriesPoint& point)>;
    void SetReadOut(TReadOut readOut);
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
    struct TLayout;
    enum TDrag : std::uint8_t { dgNone, dgZoom, dgPan, dgMenu };

    TLayout Layout(QSize size) const;
    struct TMarkerPlace {
        QPoint tick;
        QRect label;
        QString text;
    };
    std::vector<TMarkerPlace> MarkerPlaces(const TLayout& layout) const;
    std::optional<TDataRange> DataRange() const;
    // The image of the lines for the plot area of the layout, `deviceSize`
    // device pixels; drawn afresh only when the data, the ranges or the size
    // changed since the last paint.
    const QImage& LinesImage(const TLayout& layout, QSize deviceSize);
    // The image of the kept flights' lines, like LinesImage.
    const QImage& KeptImage(const TLayout& layout, QSize deviceSize);
    void Paint(QPainter& painter, QSize size, bool vector, bool withHover);
    void PaintVectorLines(QPainter& painter, const TLayout& layout);
    void PaintOverlays(QPainter& painter, const TLayout& layout, bool vector, bool withHover);
    std::vector<QRect> LegendRects(const TLayout& layout) const;
    // The legend's rows in a corner of the plot: 0 top right, 1 top left, 2
    // bottom right, 3 bottom left.
    std::vector<QRect> LegendRectsAt(const TLayout& layout, int corner) const;
    // The corner whose room the lines cross least, from the lines' images
    // covering `area` (device pixels) at `ratio` device pixels a pixel.
    int EmptiestCorner(const TLayout& layout, const QRect& area, double ratio) const;
    std::optional<THoverPoint> HoverPoint(const TLayout& layout, QPoint at) const;
    const TSeriesPoint& PointOf(const THoverPoint& hover) const;
    QString ReadOutText(const THoverPoint& hover) const;
    void ShowContextMenu(QPoint at, QPoint globalAt);
    void Pan(QPoint to);
    void EndZoomDrag(QPoint to);

    QString title_;
    QString leftAxisTitle_;
    QString decimalSeparator_;
    std::vector<TLineSeries*> series_;

    std::optional<TDataRange> zoom_;
    bool dirty_ = false;
    std::uint64_t generation_ = 0;  // counts the changes of the data

    TDrag drag_ = dgNone;
    QPoint dragFrom_;
    QPoint dragTo_;
    TDataRange panFrom_{};

    struct TLinesKey {
        std::uint64_t generation = ~std::uint64_t{0};  // every change of the data bumps it
        QSize size;
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        bool operator==(const TLinesKey&) const = default;
    };
    TLinesKey linesKey_;
    QImage lines_;

    std::vector<TChartMarker> markers_;
    std::vector<TKeptLines> kept_;
    std::uint64_t keptGeneration_ = 0;
    TLinesKey keptKey_;
    QImage keptLines_;
    int legendCorner_ = 0;
    struct TLegendKey {
        std::uint64_t generation = ~std::uint64_t{0};
        QSize size;
        qreal ratio = 0;
        bool operator==(const TLegendKey&) const = default;
    };
    TLegendKey legendKey_;
    QImage legendImage_;
    TReadOut readOut_;
    std::optional<QPoint> hoverAt_;
    std::optional<TDataRange> zoomBeforePan_;
};

// The sink a run writes to: Series1, Series2 and Series3 go to the three
// series given.
class TChartSink final : public TFlightObserver {
  public:
    TChartSink(TLineSeries& series1, TLineSeries& series2, TLineSeries& series3);
    void OnStart() override;
    void OnPoint(const TFlightPoint& point) override;

  private:
    TLineSeries* series_[3];
};
