// Painting the two charts of a run with a very small time step, and adding
// a point as a run does.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstdint>

#include "charts/chart.h"

namespace {

// A flight of `steps` steps shaped like the default one: up to about 1060 m
// while drifting 308 m downrange, coloured by phase.
void FillFlight(TLineSeries& path, TLineSeries& altitude, std::int64_t steps) {
    for (std::int64_t i = 0; i < steps; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(steps);
        const double t = 30.0 * f;
        const double x = 308.3 * f * f;
        const double z = 1.0 + 4.0 * 1060.0 * f * (1.0 - f) - (f > 0.99 ? 1.9 : 0.0);
        const TPlotColour colour = f < 0.005  ? clYellow
                                   : f < 0.08 ? clRed
                                   : f < 0.47 ? clBlue
                                              : clGreen;
        path.AddPoint(x, z, colour);
        altitude.AddPoint(t, z, clRed);
    }
}

// Both charts at 673 × 337, each paint from scratch: the argument is the
// number of points of the two charts together.
void BM_PaintCharts(benchmark::State& state) {
    TChart trajectoire;
    trajectoire.SetTitle(QStringLiteral("Trajectoire"));
    trajectoire.SetLeftAxisTitle(QStringLiteral("Altitude"));
    TLineSeries& series1 = *trajectoire.AddSeries(QStringLiteral("Series1"), clRed);
    trajectoire.AddSeries(QStringLiteral("Series2"), clGreen);
    TChart chart1;
    chart1.SetTitle(QStringLiteral("TChart"));
    TLineSeries& series3 = *chart1.AddSeries(QStringLiteral("Series3"), clRed);
    FillFlight(series1, series3, state.range(0) / 2);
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
    TLineSeries& series1 = *trajectoire.AddSeries(QStringLiteral("Series1"), clRed);
    trajectoire.AddSeries(QStringLiteral("Series2"), clGreen);
    TChart chart1;
    TLineSeries& series3 = *chart1.AddSeries(QStringLiteral("Series3"), clRed);
    FillFlight(series1, series3, state.range(0) / 2);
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

// One point appended through the run's sink to a series already holding the
// first argument's number of points: the time per iteration is the time per
// point. With the second argument 1 the series held as many points again and
// was cleared first, as in every run after the first: its storage is reused,
// so the figure is the append alone, without the growing of the storage
// (whose cost is mostly the system handing out fresh memory).
void BM_AddPoint(benchmark::State& state) {
    TChart trajectoire, chart1;
    TLineSeries& series1 = *trajectoire.AddSeries(QStringLiteral("Series1"), clRed);
    TLineSeries& series2 = *trajectoire.AddSeries(QStringLiteral("Series2"), clGreen);
    TLineSeries& series3 = *chart1.AddSeries(QStringLiteral("Series3"), clRed);
    TChartSink sink(series1, series2, series3);
    const std::int64_t held = state.range(0);
    if (state.range(1) == 1) {
        for (std::int64_t i = 0; i < held + state.max_iterations; ++i) {
            sink.AddPoint({siSeries1, i * 1e-3, 1.0, clBlue});
        }
        sink.Clear(siSeries1);
    }
    for (std::int64_t i = 0; i < held; ++i) sink.AddPoint({siSeries1, i * 1e-3, 1.0, clBlue});
    double x = static_cast<double>(held) * 1e-3;
    for (auto _ : state) {
        sink.AddPoint({siSeries1, x, 2.0, clBlue});
        x += 1e-3;
    }
    benchmark::DoNotOptimize(series1.Data().Points().data());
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
