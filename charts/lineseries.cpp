#include "charts/lineseries.h"

#include "charts/chart.h"

TLineSeries::TLineSeries(TChart* chart, const QString& name) : QObject(chart), chart_(chart) {
    setObjectName(name);
}

void TLineSeries::AddPoint(double x, double y, TPlotColour colour) {
    data_.AddPoint(x, y, colour);
    chart_->MarkDirty();
}

void TLineSeries::Clear() {
    data_.Clear();
    chart_->MarkDirty();
}

void TLineSeries::AddEqualAxesPoints(double maxRange1, double maxAltitude1) {
    ::AddEqualAxesPoints(data_, maxRange1, maxAltitude1);
    chart_->MarkDirty();
}

TChartSink::TChartSink(TLineSeries& series1, TLineSeries& series2, TLineSeries& series3)
    : series_{&series1, &series2, &series3} {}

void TChartSink::Clear(TSeriesId series) {
    series_[series]->Clear();
}

void TChartSink::AddPoint(const TPlotPoint& point) {
    series_[point.series]->AddPoint(point.x, point.y, point.colour);
}
