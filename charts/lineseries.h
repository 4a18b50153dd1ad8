#pragma once
// The series a chart draws: views of the flight the chart shows, or of points
// kept by whoever added the series.

#include <QObject>
#include <QString>

#include "results/flight.h"

class TChart;

// Series `id` of the flight its chart shows (see TChart::SetFlights), empty
// while the chart shows none; a QObject child of the chart, objectName = its
// name.
class TLineSeries : public QObject {
    Q_OBJECT
  public:
    TLineSeries(TChart* chart, const QString& name, TSeriesId id);
    // A series of its own points, whatever flight the chart shows: `data`
    // is not owned and must outlive the series.
    TLineSeries(TChart* chart, const QString& name, const TSeriesData& data);

    // The flight's series it shows; meaningless for a series of its own points.
    TSeriesId Id() const { return id_; }
    const TSeriesData& Data() const;
    int Count() const { return static_cast<int>(Data().Count()); }

  private:
    const TChart* chart_;
    TSeriesId id_ = siSeries1;
    const TSeriesData* own_ = nullptr;
};
