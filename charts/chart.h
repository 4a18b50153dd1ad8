#pragma once
// The chart widget: line series over two automatic axes, with the mouse zoom
// and pan. It only paints and handles the mouse; the points live in the
// series model, the mapping and the ticks in axis.h, the drawing of the
// lines in plot.h.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/plotting.h"
#include "results/series.h"

class TChart;

// A line series owned by its chart (a QObject child, objectName = its name).
class TLineSeries : public QObject {
    Q_OBJECT
  public:
    TLineSeries(TChart* chart, const QString& name, TPlotColour seriesColour);

    const TSeriesData& Data() const { return data_; }
    // The store itself: changing it marks nothing; call TChart::MarkDirty after.
    TSeriesData& Data() { return data_; }

    // Inserts the point at its place in x order and marks the chart for a
    // redraw; nothing is drawn now.
    void AddPoint(double x, double y, TPlotColour colour);
    // Removes every point and marks the chart for a redraw.
    void Clear();
    // Adds the two equal-axes points (see ::AddEqualAxesPoints) and marks the
    // chart for a redraw.
    void AddEqualAxesPoints(double maxRange1, double maxAltitude1);

    int Count() const { return static_cast<int>(data_.Count()); }
    // The colour of a point that brings none; every point here brings its own.
    TPlotColour SeriesColour() const { return seriesColour_; }

  private:
    TChart* chart_;
    TSeriesData data_;
    TPlotColour seriesColour_;
};

class TChart : public QWidget {
    Q_OBJECT
  public:
    explicit TChart(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const { return title_; }
    void SetLeftAxisTitle(const QString& title);
    QString LeftAxisTitle() const { return leftAxisTitle_; }

    // A new, empty series drawn after those added before; owned by the chart.
    TLineSeries* AddSeries(const QString& name, TPlotColour seriesColour);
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

    // The data changed: the chart is redrawn once, when the event loop next
    // paints. Repeated calls before that paint cost one comparison each.
    void MarkDirty();

    QSize sizeHint() const override { return {337, 337}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    struct TLayout;
    enum TDrag : std::uint8_t { dgNone, dgZoom, dgPan };

    TLayout Layout(QSize size) const;
    std::optional<TDataRange> DataRange() const;
    // The image of the lines for the plot area of the layout, `deviceSize`
    // device pixels; drawn afresh only when the data, the ranges or the size
    // changed since the last paint.
    const QImage& LinesImage(const TLayout& layout, QSize deviceSize);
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
};

// The sink a run writes to: Series1, Series2 and Series3 go to the three
// series given.
class TChartSink final : public TPlotSink {
  public:
    TChartSink(TLineSeries& series1, TLineSeries& series2, TLineSeries& series3);
    void Clear(TSeriesId series) override;
    void AddPoint(const TPlotPoint& point) override;

  private:
    TLineSeries* series_[3];
};
