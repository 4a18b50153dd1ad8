/*
 * Builds the top view's markers and sets up its chart. TopViewMarkers puts the pad at the origin
 * and each landing event at its east and north offset for the launch azimuth. SetUpTopView keeps
 * the axes equal and around the markers, adds one series per stage, and installs a read-out that
 * finds which flight a hovered point belongs to by comparing the series data's address with each
 * flight's track points.
 */
#include "app/topview.h"

#include "app/Unit1.h"
#include "charts/chart.h"
#include "engine/ground.h"
#include "results/readout.h"
#include "ui_Unit1.h"

std::vector<TChartMarker> TopViewMarkers(const TFlight& flight) {
    std::vector<TChartMarker> markers;
    // A flight with no events gets no markers, not even the pad.
    if (flight.events.empty()) return markers;
    markers.push_back({0.0, 0.0, QStringLiteral("Pas de tir")});
    for (const TFlightEvent& e : flight.events) {
        if (e.kind != evLanding) continue;
        const TGroundPoint ground = GroundOf(e.x, e.y, flight.inputs.launchAzimuth);
        const QString label = QString::fromStdString(EventLabel(e.kind));
        markers.push_back({ground.east, ground.north,
                           flight.inputs.twoStage ? label + QStringLiteral(" %1").arg(e.stage)
                                                  : label});
    }
    return markers;
}

void TForm1::SetUpTopView() {
    TChart& chart = *ui.VueDessus;
    chart.SetTitle(QStringLiteral("Vue de dessus"));
    chart.SetLeftAxisTitle(QStringLiteral("Nord"));
    chart.SetEqualScale(true);
    // The pad stays in view: a track starts a step away from it.
    chart.SetAxesCoverMarkers(true);
    Track1 = chart.AddSeries(QStringLiteral("Trace1"), siTrack1);
    Track2 = chart.AddSeries(QStringLiteral("Trace2"), siTrack2);
    // A point's time and altitude are kept beside the track it belongs to:
    // the current flight's or a kept one's.
    chart.SetIndexedReadOut([this](std::size_t series, const TSeriesData& data, std::size_t index) {
        // Series 0 is stage 1's track, added first, and any other index is stage 2's.
        const int stage = series == 0 ? 1 : 2;
        const TFlight* flight = &flight_;
        for (const TKeptFlight& k : kept_.All())
            if (&k.flight->Track(stage).points == &data) flight = k.flight.get();
        // When no flight owns the data, or the index runs past it, the read-out is an empty text.
        if (&flight->Track(stage).points != &data || index >= data.Count()) return QString();
        const TSeriesPoint& p = data[index];
        const TSeriesPoint& when = flight->TrackWhen(stage, index);
        return QString::fromStdString(
            TrackReadOut(p.x, p.y, when.y, when.x, p.kind, stage, decimalSeparator_));
    });
}
