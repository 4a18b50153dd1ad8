// The window at the top of its range, timed off screen: from the start of
// the process to the first paint of both charts, then clicks on the button
// with a time step of 0,00001 (about 3.1 million steps), each until both
// charts have painted the new flight. Prints the times in milliseconds.
//
// After each click, the memory the process holds (VmRSS); at the end one
// click at 0,01, to show what a small run after large ones keeps. Then, with
// "Calcul en direct" ticked, a turn of the mouse wheel over the launch angle
// until both charts have painted the new flight, at 0,01 (about 3,100 steps)
// and at 0,0001 (about 310,000 steps). Then the dispersion window: the time
// Arrêter takes to stop a run of a million variants, and 10,000 variants
// against volute-sim --dispersion 10000 while the path chart is redrawn
// every 30 ms, with the rate it was painted at, and the time the bands take
// to show once the run has ended.
//
//   bench_window [CLICKS [STEP]]   (3 clicks at 0,00001 unless told; STEP
//                                   written with a point, e.g. 0.0000062)

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWheelEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/dispersionwindow.h"
#include "charts/chart.h"

namespace {

// Milliseconds since the process was started, from the kernel's record of
// its start: what dynamic loading costs counts too.
double MillisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22, after the command name in parentheses.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double startTicks = std::strtod(field.c_str(), nullptr);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs =
        static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The memory the process holds now, in MB.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0.0;
}

// The time step as the window's fields take it, in its decimal separator.
QString StepText(QString step, const TForm1& form) {
    return step.replace(QLatin1Char('.'), QString::fromStdString(form.DecimalSeparator()));
}

// Notes which watched widgets received a paint event.
class TPaintWatch final : public QObject {
  public:
    explicit TPaintWatch(std::set<QObject*> watched) : watched_(std::move(watched)) {
        for (QObject* o : watched_) o->installEventFilter(this);
    }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched_.count(object) != 0) painted_.insert(object);
        return false;
    }
    void Reset() { painted_.clear(); }
    bool AllPainted() const { return painted_.size() == watched_.size(); }

  private:
    std::set<QObject*> watched_;
    std::set<QObject*> painted_;
};

// Counts the paint events of one widget.
class TPaintCounter final : public QObject {
  public:
    TPaintCounter(QObject* watched, int& count) : count_(count) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count_;
        return false;
    }

  private:
    int& count_;
};

// Processes events until every watched widget has painted (and the pass
// that painted it is over), for at most 60 s.
bool WaitForPaints(const TPaintWatch& watch) {
    QElapsedTimer limit;
    limit.start();
    while (!watch.AllPainted()) {
        if (limit.elapsed() > 60'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString step = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("0.00001");
    TApplication app(argc, argv);
    bool failed = false;
    app.SetErrorBoxPresenter([&failed](const QString& caption, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        failed = true;
    });
    TForm1 form;
    TPaintWatch watch({form.Control<TChart>("Trajectoire"), form.Control<TChart>("Chart1")});
    form.show();
    if (!WaitForPaints(watch)) return 1;
    std::printf("start-up to first paint: %.1f ms\n", MillisecondsSinceProcessStart());

    const auto click = [&](const QString& stepText, int i) {
        form.Control<QLineEdit>("TPas")->setText(StepText(stepText, form));
        watch.Reset();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        if (!WaitForPaints(watch)) return false;
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        std::printf("click %d at %s (%d points) to both charts painted: %.1f ms, VmRSS %.1f MB\n",
                    i, qPrintable(stepText), form.Series1->Count() + form.Series3->Count(), ms,
                    ResidentMegabytes());
        return true;
    };
    for (int i = 1; i <= clicks && !failed; ++i) {
        if (!click(step, i)) return 1;
    }
    if (!failed && !click(QStringLiteral("0.01"), clicks + 1)) return 1;

    form.Control<QCheckBox>("CalculEnDirect")->setChecked(true);
    QLineEdit* angle = form.Control<QLineEdit>("TAngleTir");
    const auto keystroke = [&](const QString& stepText) {
        form.Control<QLineEdit>("TPas")->setText(StepText(stepText, form));
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            watch.Reset();
            QElapsedTimer timer;
            timer.start();
            QWheelEvent wheel(QPointF(5, 5), angle->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, i % 2 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(angle, &wheel);
            if (!WaitForPaints(watch)) return false;
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            std::printf("live: wheel at %s (%d points) to both charts painted: %.1f ms\n",
                        qPrintable(stepText), form.Series1->Count() + form.Series3->Count(), ms);
        }
        return true;
    };
    if (!failed && !keystroke(QStringLiteral("0.01"))) return 1;
    if (!failed && !keystroke(QStringLiteral("0.0001"))) return 1;

    // The dispersion window: a million variants of the default flight,
    // stopped after half a second; the time Arrêter takes to come back.
    form.Control<QCheckBox>("CalculEnDirect")->setChecked(false);
    form.Control<QLineEdit>("TPas")->setText(StepText(QStringLiteral("0.01"), form));
    form.DispersionClick();
    TDispersionWindow* dispersion = form.DispersionWindow();
    dispersion->findChild<QLineEdit*>("Tolerance-mass")->setText(QStringLiteral("2%"));
    dispersion->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
    if (!dispersion->Start()) return 1;
    QTest::qWait(500);
    QElapsedTimer stopping;
    stopping.start();
    dispersion->Stop();
    std::printf("dispersion: Arrêter to stopped, %d threads: %.1f ms\n",
                static_cast<int>(std::thread::hardware_concurrency()),
                static_cast<double>(stopping.nsecsElapsed()) / 1e6);

    // 10,000 variants of the default flight in the window while the path
    // chart is redrawn from its points every 30 ms (as a pan redraws it),
    // against volute-sim --dispersion 10000 with the same options as a
    // whole process, timed in turn three times in the same run.
    auto* path = form.Control<TChart>("Trajectoire");
    int paints = 0;
    TPaintCounter counter(path, paints);
    QTimer redraw;
    redraw.setInterval(30);
    QObject::connect(&redraw, &QTimer::timeout, path, &TChart::MarkDirty);
    dispersion->findChild<QSpinBox*>("Variantes")->setValue(10'000);
    std::vector<double> window, sim, bands;
    double paintRate = 1e9;
    for (int turn = 0; turn < 3 && !failed; ++turn) {
        paints = 0;
        form.ClearDispersionBands();
        redraw.start();
        QElapsedTimer timer;
        timer.start();
        if (!dispersion->Start()) return 1;
        // The event loop as the program runs it: asleep between events (a
        // loop of processEvents would spin and take a core from the flights).
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!dispersion->Running()) loop.quit();
        });
        poll.start(2);
        loop.exec();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        window.push_back(ms);
        paintRate = std::min(paintRate, paints / (ms / 1e3));
        // The band beneath the flight, drawn from the first variants flown
        // again once the run has ended: timed on its own, and over before
        // anything else is timed.
        while (!form.DispersionBandsShown() && timer.elapsed() < ms + 10'000) QTest::qWait(2);
        bands.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 - ms);
        redraw.stop();

        QProcess process;
        timer.restart();
        process.start(QStringLiteral(VOLUTE_SIM),
                      {"--dispersion", "10000", "--vary", "mass=2%", "--decimal-separator", ","});
        if (!process.waitForFinished(120'000) || process.exitCode() != 0) return 1;
        sim.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(window.begin(), window.end());
    std::sort(sim.begin(), sim.end());
    std::sort(bands.begin(), bands.end());
    std::printf("dispersion: 10,000 variants in the window %.0f ms (median of 3), volute-sim "
                "%.0f ms: ratio %.2f; path chart painted at least %.0f times a second meanwhile; "
                "then the bands on the charts %.0f ms later\n",
                window[1], sim[1], window[1] / sim[1], paintRate, bands[1]);
    return failed ? 1 : 0;
}
