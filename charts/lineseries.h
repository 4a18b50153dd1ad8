#pragma once
// The series a chart draws: views of the flight the chart shows.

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

    TSeriesId Id() const { return id_; }
    const TSeriesData& Data() const;
    int Count() const { return static_cast<int>(Data().Count()); }

  private:
    const TChart* chart_;
    TSeriesId id_;
};
