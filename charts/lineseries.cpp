/*
 * A series either reads series `id_` of its chart's current flight, looked up again on every Data
 * call, or reads points its creator keeps alive, when `own_` is set.
 */
#include "charts/lineseries.h"

#include "charts/chart.h"

TLineSeries::TLineSeries(TChart* chart, const QString& name, TSeriesId id)
    : QObject(chart), chart_(chart), id_(id) {
    setObjectName(name);
}

TLineSeries::TLineSeries(TChart* chart, const QString& name, const TSeriesData& data)
    : QObject(chart), chart_(chart), own_(&data) {
    setObjectName(name);
}

const TSeriesData& TLineSeries::Data() const {
    if (own_) return *own_;
    static const TSeriesData kNone;
    const TFlight* flight = chart_->CurrentFlight();
    return flight ? flight->Series(id_) : kNone;
}
