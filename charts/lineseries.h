#pragma once
// The series a chart draws, and the sink a run writes them through.

#include <QObject>
#include <QString>

#include "engine/plotting.h"
#include "results/series.h"

class TChart;

// A line series owned by its chart (a QObject child, objectName = its name).
class TLineSeries : public QObject {
    Q_OBJECT
  public:
    TLineSeries(TChart* chart, const QString& name);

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

  private:
    TChart* chart_;
    TSeriesData data_;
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
