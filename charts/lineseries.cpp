#include "charts/lineseries.h"

#include "charts/chart.h"

TLineSeries::TLineSeries(TChart* chart, const QString& name, TSeriesId id)
    : QObject(chart), chart_(chart), id_(id) {
    setObjectName(name);
}

const TSeriesData& TLineSeries::Data() const {
    static const TSeriesData kNone;
    const TFlight* flight = chart_->CurrentFlight();
    return flight ? flight->Series(id_) : kNone;
}
