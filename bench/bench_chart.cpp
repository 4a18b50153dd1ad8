// Painting the two charts of a run with a very small time step, and adding
// a point as a run does.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstdint>
#include <memory>
#include <vector>

#include "charts/chart.h"
#include "plot/axis.h"
#include "plot/nearest.h"

namespace {

// A flight of `steps` steps shaped like the default one: up to about 1060 m
// while drifting 308 m downrange, coloured by phase.
void FillFlight(TFlight& flight, std::int64_t steps) {
    for (std::int64_t i = 0; i < steps; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(steps);
        const double t = 30.0 * f;
        const double x = 308.3 * f * f;
        const double z = 1.0 + 4.0 * 1060.0 * f * (1.0 - f) - (f > 0.99 ? 1.9 : 0.0);
        const TPointKind kind = f < 0.005  ? pkRail
                                : f < 0.08 ? pkBoost
                                : f < 0.47 ? pkCoast
                                           : pkDescent;
        flight.series1.AddPoint(x, z, kind);
        flight.series3.AddPoint(t, z, pkAltitude);
    }
}

// Both charts at 673 × 337, each paint from scratch: the argument is the
// number of points of the two charts together.
void BM_PaintCharts(benchmark::State& state) {
    TChart trajectoire;
    trajectoire.SetTitle(QStringLiteral("Trajectoire"));
    trajectoire.SetLeftAxisTitle(QStringLiteral("Altitude"));
    TLineSeries& series1 = *trajectoire.AddSeries(QStringLiteral("Series1"), siSeries1);
    trajectoire.AddSeries(QStringLiteral("Series2"), siSeries2);
    TChart chart1;
    chart1.SetTitle(QStringLiteral("TChart"));
    TLineSeries& series3 = *chart1.AddSeries(QStringLiteral("Series3"), siSeries3);
    TFlight flight;
    FillFlight(flight, state.range(0) / 2);
    trajectoire.SetFlights(&flight, {});
    chart1.SetFlights(&flight, {});
    trajectoire.resize(673, 337);
    chart1.resize(673, 337);
    QImage image(673, 337, QImage::Format_ARGB32_Premultiplied);

    for (auto _ : state) {
        trajectoire.MarkDirty();  // no picture kept from the last paint
        chart1.MarkDirty();
        trajectoire.render(&image);
        chart1.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = static_cast<double>(series1.Count() + series3.Count());
}
BENCHMARK(BM_PaintCharts)->Arg(3'000)->Arg(300'000)->Arg(6'000'000)->Unit(benchmark::kMillisecond);

void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::RightButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// A pan step: both charts dragged with the right button by a pixel, and
// painted at their new ranges; the argument as for BM_PaintCharts.
void BM_PanStep(benchmark::State& state) {
    TChart trajectoire;
    trajectoire.AddSeries(QStringLiteral("Series1"), siSeries1);
    trajectoire.AddSeries(QStringLiteral("Series2"), siSeries2);
    TChart chart1;
    chart1.AddSeries(QStringLiteral("Series3"), siSeries3);
    TFlight flight;
    FillFlight(flight, state.range(0) / 2);
    trajectoire.SetFlights(&flight, {});
    chart1.SetFlights(&flight, {});
    QImage image(673, 337, QImage::Format_ARGB32_Premultiplied);
    TChart* charts[] = {&trajectoire, &chart1};
    const QPoint from(300, 150);
    for (TChart* chart : charts) {
        chart->resize(673, 337);
        chart->render(&image);
        SendMouse(*chart, QEvent::MouseButtonPress, from, Qt::RightButton);
    }
    int step = 0;
    for (auto _ : state) {
        // Back and forth across ten pixels: every step a range not drawn just before.
        ++step;
        const int offset = step % 20 < 10 ? step % 10 : 10 - step % 10;
        for (TChart* chart : charts) {
            SendMouse(*chart, QEvent::MouseMove, from + QPoint(offset, offset / 2),
                      Qt::RightButton);
            chart->render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    for (TChart* chart : charts) SendMouse(*chart, QEvent::MouseButtonRelease, from, Qt::NoButton);
}
BENCHMARK(BM_PanStep)->Arg(3'000)->Arg(6'000'000)->Unit(benchmark::kMillisecond);

// One stage-2 point recorded into a flight whose path already holds the
// first argument's number of points, as the window records a run: the time
// per iteration is the time per point. With the second argument 1 the path
// held as many points again and was emptied first, as in every run after the
// first: its storage is reused, so the figure is the append alone, without
// the growing of the storage (whose cost is mostly the system handing out
// fresh memory).
void BM_AddPoint(benchmark::State& state) {
    TFlight flight;
    TFlightRecorder recorder(flight);
    const auto point = [](std::int64_t i, double x, double z) {
        return TFlightPoint{2, i + 1, 0.0, x, z, fpCoast};
    };
    const std::int64_t held = state.range(0);
    recorder.OnStart();
    if (state.range(1) == 1) {
        for (std::int64_t i = 0; i < held + state.max_iterations; ++i)
            recorder.OnPoint(point(i, i * 1e-3, 1.0));
        recorder.OnStart();
    }
    for (std::int64_t i = 0; i < held; ++i) recorder.OnPoint(point(i, i * 1e-3, 1.0));
    double x = static_cast<double>(held) * 1e-3;
    std::int64_t i = held;
    for (auto _ : state) {
        recorder.OnPoint(point(i++, x, 2.0));
        x += 1e-3;
    }
    benchmark::DoNotOptimize(flight.series2.Points().data());
    state.SetItemsProcessed(state.iterations());
}
// A fixed count keeps the series from growing without end.
BENCHMARK(BM_AddPoint)
    ->ArgNames({"held", "reused"})
    ->Args({0, 0})
    ->Args({3'000'000, 0})
    ->Args({0, 1})
    ->Args({3'000'000, 1})
    ->Iterations(3'000'000);

// The read-out's look-up of the point nearest to the mouse, in a flight of
// six million points on the flight-path chart's plot (about 300 × 300
// pixels): with the mouse on the line (second argument 0), where the walk
// stops after a few columns, and 10 pixels beside it (1), where every point
// of the columns within reach whose run comes near enough is read.
void BM_HoverLookUp(benchmark::State& state) {
    TFlight flight;
    FillFlight(flight, state.range(0));
    const TSeriesSummary& summary = flight.series1.Summary();
    const auto points = flight.series1.Points();
    const TDataRange range = *flight.series1.DataRange();
    const TAxisMap xMap(range.x, 40.0, 340.0);
    const TAxisMap yMap(range.y, 330.0, 30.0);
    // The mouse over the point at three fifths of the flight, or beside it.
    const TSeriesPoint& target = points[points.size() * 3 / 5];
    const double px = xMap.ToPixel(target.x) + (state.range(1) == 1 ? 10.0 : 0.3);
    const double py = yMap.ToPixel(target.y) + 0.4;
    for (auto _ : state) {
        const auto found = NearestPoint(points, summary, xMap, yMap, px, py, 16.0);
        benchmark::DoNotOptimize(found);
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_HoverLookUp)
    ->ArgNames({"points", "beside"})
    ->Args({6'000'000, 0})
    ->Args({6'000'000, 1})
    ->Unit(benchmark::kMicrosecond);

// Painting the flight-path chart of a default-sized flight at the window's
// size with as many kept flights as the first argument (each a flight of the
// same size, a little lower and longer than the one before). The current
// lines are drawn afresh in every paint, as after a run; with the second
// argument 1 the kept flights' lines are too, as when the axes have moved,
// with 0 their picture is kept from the paint before, as when they have not.
void BM_PaintKeptFlights(benchmark::State& state) {
    constexpr std::int64_t kSteps = 3'100;
    TChart trajectoire;
    trajectoire.SetTitle(QStringLiteral("Trajectoire"));
    trajectoire.SetLeftAxisTitle(QStringLiteral("Altitude"));
    trajectoire.AddSeries(QStringLiteral("Series1"), siSeries1);
    trajectoire.AddSeries(QStringLiteral("Series2"), siSeries2);
    TFlight flight;
    FillFlight(flight, kSteps);
    std::vector<TKeptLines> kept;
    for (std::int64_t k = 0; k < state.range(0); ++k) {
        auto data = std::make_shared<TSeriesData>();
        for (const TSeriesPoint& p : flight.series1.Points())
            data->AddPoint(p.x * (1.0 + 0.05 * static_cast<double>(k + 1)),
                           p.y * (1.0 - 0.04 * static_cast<double>(k + 1)), p.kind);
        kept.push_back({{data}, QColor(120, 144, 176), QStringLiteral("vol"), QString()});
    }
    trajectoire.SetFlights(&flight, std::move(kept));
    trajectoire.resize(337, 337);
    QImage image(337, 337, QImage::Format_ARGB32_Premultiplied);
    bool wide = false;
    for (auto _ : state) {
        trajectoire.MarkDirty();  // the current lines drawn afresh
        if (state.range(1) == 1) {
            // A point that moves the right end of the axes every time.
            flight.series2.Clear();
            flight.series2.AddPoint(wide ? 1000.0 : 900.0, 0.0, pkDescent);
            wide = !wide;
        }
        trajectoire.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintKeptFlights)
    ->ArgNames({"kept", "keptRedrawn"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
