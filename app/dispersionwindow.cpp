/*
 * Runs a dispersion study from a non-modal dialog. The tolerances typed for each varying quantity,
 * a variant count, a seed and an optional stop rule make up a study setup. Start flies that setup
 * on a worker thread, while a 100 ms timer polls its progress and redraws the summary and
 * pictures. The worker appends each sample's line to a temporary file under a mutex, and the CSV
 * exports read that file back under the same lock. When a run ends or is stopped, Finish
 * re-enables Lancer and starts a second thread that computes the altitude band, then emits
 * BandsReady with the ground and zone bands on the window's thread. Closing, hiding or destroying
 * the window stops the run.
 */
#include "app/dispersionwindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "app/application.h"
#include "app/controlnames.h"
#include "app/exports.h"
#include "dispersion/band.h"
#include "dispersion/report.h"
#include "dispersion/study.h"
#include "dispersionplot/picture.h"
#include "dispersionplot/zone.h"
#include "engine/errors.h"
#include "inputs/fields.h"

namespace {

// The tolerances a club would start from, shown as hints.
struct THint {
    // The tolerance's option name; HintOf compares it with the names_ entries built in the
    // constructor.
    std::string_view option;
    const char* hint;
};
constexpr THint kHints[] = {
    {"mass", "2%"},        {"mass2", "2%"},       {"launch-angle", "1"}, {"cx", "10%"},
    {"cx2", "10%"},        {"wind", "2"},         {"parachute1", "10%"}, {"parachute2", "10%"},
    {"thrust", "3%"},      {"crosswind", "2"},    {"launch-azimuth", "2"},
    {"wind-scale", "20%"}, {"wind-direction", "15"},
};

// For example "mass" gives "par ex. 2%". An option missing from kHints gets an empty string, so
// its box shows no placeholder.
QString HintOf(std::string_view option) {
    for (const THint& h : kHints)
        if (h.option == option) return QStringLiteral("par ex. %1").arg(QLatin1String(h.hint));
    return QString();
}

}  // namespace

// One run: the study it flies and the samples' lines so far. The worker
// thread runs the study; the window reads it and the lines under their locks.
struct TDispersionWindow::TRun {
    explicit TRun(TStudySetup setup) : study(std::move(setup)) {}
    // rows is null when tmpfile failed, hence the check before closing.
    ~TRun() {
        if (rows) std::fclose(rows);
    }

    // Called from the worker's sample callback. A missing file or a short write sets rowsLost for
    // good, and from then on SamplesCsv returns nothing and ExportSamples refuses, rather than
    // giving a partial file.
    void Write(const std::string& line) {
        std::lock_guard lock(rowsMutex);
        if (!rows || std::fwrite(line.data(), 1, line.size(), rows) != line.size())
            rowsLost = true;
    }

    TDispersionStudy study;
    // The samples' lines, in a temporary file of the system's that goes
    // when it is closed: a run of millions of variants keeps them off the
    // memory.
    mutable std::mutex rowsMutex;
    // tmpfile can return null, and Write and the exports treat that like a lost line.
    std::FILE* rows = std::tmpfile();
    bool rowsLost = false;
    // Set by Stop or the destructor; the study reads it as its interrupt flag.
    std::atomic<bool> stop{false};
    // Set by the worker only after Run returns or throws; Running and Refresh poll it.
    std::atomic<bool> done{false};
    // Taken when the run is made; Refresh measures the rate and the time left from it.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

TDispersionWindow::TDispersionWindow(QWidget* parent, TInputsSource inputs,
                                     std::string decimalSeparator)
    : QDialog(parent), inputs_(std::move(inputs)), decimalSeparator_(std::move(decimalSeparator)) {
    setObjectName(QStringLiteral("Dispersion"));
    setWindowTitle(QStringLiteral("Dispersion"));
    setModal(false);

    auto* form = new QFormLayout;
    // Each tolerance pushes onto four parallel vectors in step: the edit, the option name, the
    // caption and the TFlightInputs member. Index i means the same tolerance in all four, and
    // Start relies on that.
    const auto addTolerance = [&](const QString& caption, std::string_view option,
                                  double TFlightInputs::*member) {
        auto* edit = new QLineEdit(this);
        NameControl(edit,
                    QStringLiteral("Tolerance-%1")
                        .arg(QLatin1String(option.data(), qsizetype(option.size()))),
                    QStringLiteral("Tolérance : %1").arg(caption));
        edit->setPlaceholderText(HintOf(option));
        form->addRow(caption, edit);
        tolerances_.push_back(edit);
        names_.emplace_back(option);
        captions_.push_back(caption);
        members_.push_back(member);
    };
    // The pad's place moves the map, not the flight: it has no tolerance.
    for (const TField& field : kFields)
        if (field.kind == fkDecimal && field.varies)
            addTolerance(QString::fromUtf8(field.caption.data(), qsizetype(field.caption.size())),
                         field.option, field.number);
    // After the varying decimal fields come three tolerances with no field of their own: the
    // thrust factor and the wind profile's scale and direction.
    addTolerance(QStringLiteral("Facteur de poussée"), "thrust", &TFlightInputs::thrustScale);
    addTolerance(QStringLiteral("Facteur de vent (profil)"), "wind-scale",
                 &TFlightInputs::windScale);
    addTolerance(QStringLiteral("Direction du vent (profil)"), "wind-direction",
                 &TFlightInputs::windDirection);

    count_ = new QSpinBox(this);
    NameControl(count_, QStringLiteral("Variantes"), QStringLiteral("Variantes"));
    // Up to ten million variants; their lines go to the temporary file, not to memory.
    count_->setRange(1, 10'000'000);
    count_->setValue(1000);
    form->addRow(QStringLiteral("Variantes"), count_);
    seed_ = new QSpinBox(this);
    NameControl(seed_, QStringLiteral("Graine"), QStringLiteral("Graine"));
    seed_->setRange(0, 2'000'000'000);
    seed_->setValue(1);
    form->addRow(QStringLiteral("Graine"), seed_);
    until_ = new QLineEdit(this);
    NameControl(until_, QStringLiteral("Arret"), QStringLiteral("Arrêt quand"));
    until_->setPlaceholderText(QStringLiteral("par ex. apogee=2"));
    until_->setToolTip(QStringLiteral(
        "S'arrêter dès que la moyenne d'un résultat est connue à ± H près (95 %), "
        "jugé après 100 vols au moins : RÉSULTAT=H, H en m, s ou m/s"));
    form->addRow(QStringLiteral("Arrêt quand"), until_);

    start_ = new QPushButton(QStringLiteral("Lancer"), this);
    NameControl(start_, QStringLiteral("Lancer"), QStringLiteral("Lancer"));
    stop_ = new QPushButton(QStringLiteral("Arrêter"), this);
    NameControl(stop_, QStringLiteral("Arreter"), QStringLiteral("Arrêter"));
    // Arrêter stays disabled until a run starts; Start and Finish swap the two buttons' states.
    stop_->setEnabled(false);
    auto* exportSummary = new QPushButton(QStringLiteral("Exporter le résumé (JSON)…"), this);
    auto* exportSamples = new QPushButton(QStringLiteral("Exporter les variantes (CSV)…"), this);
    auto* exportPicture = new QPushButton(QStringLiteral("Exporter l'image (PNG ou SVG)…"), this);
    auto* exportZone = new QPushButton(QStringLiteral("Exporter la zone de chute…"), this);
    auto* clearBands = new QPushButton(QStringLiteral("Effacer des graphiques"), this);
    NameControl(exportSummary, QStringLiteral("ExporterResume"),
                QStringLiteral("Exporter le résumé (JSON)"));
    NameControl(exportSamples, QStringLiteral("ExporterVariantes"),
                QStringLiteral("Exporter les variantes (CSV)"));
    NameControl(exportPicture, QStringLiteral("ExporterImage"),
                QStringLiteral("Exporter l'image (PNG ou SVG)"));
    NameControl(exportZone, QStringLiteral("ExporterZone"),
                QStringLiteral("Exporter la zone de chute (PNG ou SVG)"));
    exportZone->setToolTip(QStringLiteral("L'image de la zone de chute, en PNG ou en SVG"));
    NameControl(clearBands, QStringLiteral("EffacerBandes"),
                QStringLiteral("Effacer des graphiques"));
    clearBands->setToolTip(
        QStringLiteral("Retire la bande d'altitude, les intervalles et la zone de chute des "
                       "graphiques de la fenêtre principale"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {start_, stop_, exportSummary, exportSamples, exportPicture, exportZone, clearBands})
        buttons->addWidget(b);

    progress_ = new QProgressBar(this);
    // Progress in tenths of a percent, 1000 steps, set by Refresh.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    NameControl(progress_, QStringLiteral("Progression"), QStringLiteral("Vols faits"));
    rate_ = new QLabel(this);
    NameControl(rate_, QStringLiteral("Cadence"), QStringLiteral("Cadence des vols"));
    summary_ = new QPlainTextEdit(this);
    NameControl(summary_, QStringLiteral("Resume"), QStringLiteral("Résumé"));
    summary_->setReadOnly(true);
    summary_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    summary_->setMinimumSize(620, 300);
    picture_ = new QLabel(this);
    NameControl(picture_, QStringLiteral("Image"), QStringLiteral("Graphiques de la dispersion"));
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    NameControl(scroll, QStringLiteral("DefilementImage"), QStringLiteral("Graphiques"));
    scroll->setWidget(picture_);
    scroll->setWidgetResizable(true);
    tabs_ = new QTabWidget(this);
    NameControl(tabs_, QStringLiteral("Onglets"), QStringLiteral("Résumé ou graphiques"));
    tabs_->addTab(summary_, QStringLiteral("Résumé"));
    tabs_->addTab(scroll, QStringLiteral("Graphiques"));
    zonePicture_ = new QLabel(this);
    NameControl(zonePicture_, QStringLiteral("ImageZone"), QStringLiteral("Zone de chute"));
    zonePicture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    zoneScroll_ = new QScrollArea(this);
    NameControl(zoneScroll_, QStringLiteral("DefilementZone"), QStringLiteral("Zone de chute"));
    zoneScroll_->setWidget(zonePicture_);
    zoneScroll_->setWidgetResizable(true);
    tabs_->addTab(zoneScroll_, QStringLiteral("Zone de chute"));
    // Switching tabs redraws only the picture of the tab now shown.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { ShowPicture(); });

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(tabs_, 1);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
    layout->addWidget(rate_);

    refresh_ = new QTimer(this);
    // Polls every 100 ms; since ShowPicture runs on every fifth poll, the pictures redraw twice a
    // second.
    refresh_->setInterval(100);
    connect(refresh_, &QTimer::timeout, this, &TDispersionWindow::Refresh);
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(stop_, &QPushButton::clicked, this, &TDispersionWindow::Stop);
    connect(exportSummary, &QPushButton::clicked, this, [this] {
        const QString path = AskSavePath(this, QStringLiteral("Exporter le résumé"),
                                         QStringLiteral("dispersion.json"),
                                         QStringLiteral("Fichiers JSON (*.json)"));
        if (!path.isEmpty()) ExportSummary(path);
    });
    connect(exportSamples, &QPushButton::clicked, this, [this] {
        const QString path = AskSavePath(this, QStringLiteral("Exporter les variantes"),
                                         QStringLiteral("variantes.csv"),
                                         QStringLiteral("Fichiers CSV (*.csv)"));
        if (!path.isEmpty()) ExportSamples(path);
    });
    connect(exportPicture, &QPushButton::clicked, this, [this] {
        const QString path = AskSavePath(this, QStringLiteral("Exporter l'image"),
                                         QStringLiteral("dispersion.png"),
                                         QStringLiteral("Images (*.png *.svg)"));
        if (!path.isEmpty()) ExportPicture(path);
    });
    connect(exportZone, &QPushButton::clicked, this, [this] {
        const QString path = AskSavePath(this, QStringLiteral("Exporter la zone de chute"),
                                         QStringLiteral("zone-de-chute.png"),
                                         QStringLiteral("Images (*.png *.svg)"));
        if (!path.isEmpty()) ExportZonePicture(path);
    });
    // A signal connected to a signal: the click emits BandsCleared directly.
    connect(clearBands, &QPushButton::clicked, this, &TDispersionWindow::BandsCleared);
}

// Raises stop before joining, so the study returns early instead of flying every remaining
// variant. The band thread is then cancelled and joined, so neither thread outlives the run or the
// window it points into.
TDispersionWindow::~TDispersionWindow() {
    if (run_) run_->stop = true;
    if (worker_.joinable()) worker_.join();
    StopBand();
}

// A run whose worker has set done already counts as not running, even before the thread is joined.
bool TDispersionWindow::Running() const {
    return run_ && !run_->done.load();
}

// No zone exists while a run goes on or before any flight is done; the zone comes from a copy of
// the summary.
std::optional<TLandingZone> TDispersionWindow::LastZone() const {
    if (!run_ || Running() || run_->study.Done() == 0) return std::nullopt;
    return run_->study.SummaryCopy().Zone();
}

// Any refusal returns false before run_ is touched, so the previous run, its results and its
// exports stay as they were.
bool TDispersionWindow::Start() {
    if (Running()) return false;
    // A finished worker is still joinable until joined, and assigning a new std::thread over a
    // joinable one terminates the program, so this join must come first.
    if (worker_.joinable()) worker_.join();
    TStudySetup setup;
    setup.seed = static_cast<std::uint64_t>(seed_->value());
    setup.asked = static_cast<std::uint64_t>(count_->value());
    std::unique_ptr<TRun> run;
    try {
        setup.nominal = inputs_();
        // field_ may be empty, and then the study has no field and the "outside" stop rule is
        // refused below.
        if (field_) setup.field = field_(setup.nominal);
        // As volute-sim --check adds the field's rule when it has a field.
        setup.rules = rules_;
        // The field's rule is added only when rules and a set field are both present.
        if (setup.rules && setup.field.Set()) AddFieldRule(*setup.rules);
        for (std::size_t i = 0; i < tolerances_.size(); ++i) {
            const QString text = tolerances_[i]->text().trimmed();
            // An empty box adds no variation for that quantity.
            if (text.isEmpty()) continue;
            try {
                setup.variations.push_back(ReadTolerance(names_[i], members_[i],
                                                         text.toStdString(), decimalSeparator_));
            } catch (const TToleranceError& e) {
                // Names the quantity by its caption, then focuses and selects the bad box; no run
                // is made.
                ShowFailureBox(QStringLiteral("Tolérance de « %1 » : %2")
                                   .arg(captions_[i], QString::fromUtf8(e.what())));
                tolerances_[i]->setFocus();
                tolerances_[i]->selectAll();
                return false;
            }
        }
        // The wind check weighs all the variations against the nominal inputs. For example, a
        // message starting "wind-scale ..." matches the name "wind-scale " and gives "Facteur de
        // vent (profil)". The trailing space keeps "wind" from matching it, and with no match the
        // caption stays empty.
        if (const std::string problem = WindVariationProblem(setup.nominal, setup.variations);
            !problem.empty()) {
            // The problem starts with the option of the tolerance it is about.
            QString caption;
            for (std::size_t i = 0; i < names_.size(); ++i)
                if (problem.starts_with(names_[i] + ' ')) caption = captions_[i];
            ShowFailureBox(QStringLiteral("Tolérance de « %1 » : %2")
                               .arg(caption, QString::fromStdString(problem)));
            return false;
        }
        // The nominal flight is flown here: its error is the one shown.
        run = std::make_unique<TRun>(std::move(setup));
    } catch (const std::exception& e) {
        ShowErrorBox(e);
        return false;
    }
    // The stop rule is read only after the run is built, because ReadUntil needs the study's rows
    // and whether the nominal flight is two-stage.
    const QString untilText = until_->text().trimmed();
    if (!untilText.isEmpty()) {
        try {
            const TUntil rule = ReadUntil(untilText.toStdString(),
                                          run->study.Setup().nominal.twoStage, run->study.Rows(),
                                          decimalSeparator_);
            // The share outside needs a field to be outside of.
            if (rule.kind == ukOutside && !run->study.Setup().field.Set())
                throw TToleranceError("outside demande un terrain (Outils › Terrain…)");
            if (rule.kind == ukChecks && !run->study.Setup().rules)
                throw TToleranceError("checks demande des règles de contrôle");
            // A rule that fails leaves the new run in the local unique_ptr, which is discarded on
            // return, while run_ keeps the previous one.
            run->study.SetUntil({rule});
        } catch (const TToleranceError& e) {
            ShowFailureBox(QStringLiteral("Arrêt quand « %1 » : %2")
                               .arg(untilText, QString::fromUtf8(e.what())));
            until_->setFocus();
            until_->selectAll();
            return false;
        }
    }
    // Cancels and joins the previous run's band thread before run_ is replaced.
    StopBand();
    run_ = std::move(run);
    TRun* r = run_.get();
    // The worker holds a raw TRun pointer while run_ keeps ownership. run_ is replaced only after
    // a join, in Start, and the destructor joins too, so the TRun outlives the thread.
    worker_ = std::thread([r] {
        TStudyRun study;
        study.threads = 0;  // every core
        study.samples = [r](const std::string& line) { r->Write(line); };
        study.interrupt = &r->stop;
        try {
            r->study.Run(study);
        } catch (...) {
            // A run that cannot go on keeps what it flew.
        }
        // Set whether Run returned or threw, so Refresh always ends the run.
        r->done = true;
    });
    start_->setEnabled(false);
    stop_->setEnabled(true);
    // Polling starts, and one Refresh at once shows the start state without waiting 100 ms.
    refresh_->start();
    Refresh();
    return true;
}

void TDispersionWindow::Stop() {
    // A run that has finished has nothing left to stop.
    if (!run_ || !refresh_->isActive()) return;
    // Waits for the worker, then ends as a natural finish would. A second Stop finds the timer
    // already stopped and does nothing.
    run_->stop = true;
    if (worker_.joinable()) worker_.join();
    Finish();
}

// Reached once per run, from Stop or from Refresh when done: it stops polling, draws the final
// state and starts the band.
void TDispersionWindow::Finish() {
    refresh_->stop();
    Refresh();
    ShowPicture();
    start_->setEnabled(true);
    stop_->setEnabled(false);
    StartBand();
}

// The flag is raised, the thread joined, then the flag lowered so the next band thread starts
// uncancelled.
void TDispersionWindow::StopBand() {
    cancelBand_ = true;
    if (band_.joinable()) band_.join();
    cancelBand_ = false;
}

namespace {

// Where 5 % to 95 % and 99 % of the flights land, stage by stage: the landing
// point, or the range when the flights report no landing.
TChartBand GroundBand(const TDispersionSummary& summary) {
    TChartBand ground;
    ground.label = QStringLiteral("Chute : 5 à 95 %, 99 %");
    // The first stage's landing-x decides for both stages: when it exists, the range names are
    // never looked at.
    const bool landing = summary.Find("landing-x").has_value();
    for (const char* name : landing ? std::array{"landing-x", "landing-x2"}
                                    : std::array{"range", "range2"}) {
        const auto k = summary.Find(name);
        if (!k) continue;  // one stage
        const TQuantileSketch& q = summary.Stats()[*k].quantiles;
        if (q.Count() == 0) continue;
        ground.inner.push_back({q.Quantile(0.05), q.Quantile(0.95)});
        // The 0.005 and 0.995 quantiles bound the middle 99 %. A stage with no landings adds no
        // pair, so a one-stage rocket gives a single pair.
        ground.outer.push_back({q.Quantile(0.005), q.Quantile(0.995)});
    }
    return ground;
}

// On the Vue de dessus (east, north): the field, and for each stage as
// flown the ellipse holding 95 % of the normal law fitted to its landings
// and the circle within which 95 % of them landed.
TChartBand ZoneBand(const TDispersionSummary& summary) {
    TChartBand band;
    const TLandingZone& zone = summary.Zone();
    // With no kinds the band is returned with no shapes and no label.
    if (zone.Kinds().empty()) return band;
    const auto ring = [](const std::vector<TGroundPoint>& points) {
        std::vector<TChartBand::TShapePoint> shape;
        shape.reserve(points.size());
        for (TGroundPoint p : points) shape.push_back({p.east, p.north});
        return shape;
    };
    const auto polygons = [&](const std::vector<TGroundPolygon>& areas, TChartBand::TShapeKind kind) {
        for (const TGroundPolygon& polygon : areas) {
            TChartBand::TShape shape{kind, {}};
            for (const auto& r : polygon.rings) shape.rings.push_back(ring(r));
            band.shapes.push_back(std::move(shape));
        }
    };
    const TLandingField& field = zone.Field();
    // The field circle is drawn with 144 points, and only when its radius is positive and finite.
    if (field.radius > 0 && std::isfinite(field.radius))
        band.shapes.push_back({TChartBand::skField, {ring(CircleOnGround(field.radius, 144))}});
    polygons(field.areas, TChartBand::skField);
    polygons(field.keepOut, TChartBand::skKeepOut);
    for (std::size_t c = 0; c < zone.Kinds().size(); ++c) {
        const TLandingCloud& cloud = zone.Clouds()[c];
        // Ballistic descents and clouds of fewer than three landings get no ellipse or circle.
        if (zone.Kinds()[c].ballistic || cloud.Count() < 3) continue;
        const TLandingEllipse e = cloud.Ellipse(0.95);
        if (std::isfinite(e.major) && std::isfinite(e.minor) && e.major > 0)
            band.shapes.push_back(
                {TChartBand::skZone, {ring(EllipseOnGround(e, zone.NominalAzimuth(), 145))}});
        const double r95 = cloud.Radius(0.95);
        if (std::isfinite(r95) && r95 > 0)
            band.shapes.push_back({TChartBand::skCircle, {ring(CircleOnGround(r95, 144))}});
    }
    // The label is set only when something was drawn, so an empty band stays unlabelled.
    if (!band.shapes.empty()) band.label = QStringLiteral("Zone de chute 95 %");
    return band;
}

}  // namespace

void TDispersionWindow::StartBand() {
    // No band without a run or with no flight done.
    if (!run_ || run_->study.Done() == 0) return;
    const TDispersionSummary summary = run_->study.SummaryCopy();
    TChartBand ground = GroundBand(summary);
    TChartBand zone = ZoneBand(summary);
    TDispersionPlan plan = run_->study.Plan();
    // The altitude band uses at most kBandVariants of the flights done.
    const std::uint64_t variants = std::min(run_->study.Done(), kBandVariants);
    // About four hundred times over the nominal flight of stage 1.
    const double interval = std::max(run_->study.Nominal().flightTime1, 1e-3) / 400.0;
    // The thread moves the plan and both bands into itself. Of the window it reads only
    // cancelBand_, and it uses this only for the final hand-over.
    band_ = std::thread([this, plan = std::move(plan), ground = std::move(ground),
                         zone = std::move(zone), variants, interval]() mutable {
        const TAltitudeBand band = AltitudeBand(plan, variants, interval, &cancelBand_);
        // A band cancelled by StopBand is dropped whole and never emitted.
        if (cancelBand_.load()) return;
        TChartBand altitude;
        altitude.x = band.t;
        altitude.low = band.low;
        altitude.high = band.high;
        altitude.label = QStringLiteral("Altitude : 5 à 95 %");
        // Handed over on the window's thread; dropped if the window has gone.
        QMetaObject::invokeMethod(
            this,
            [this, altitude = std::move(altitude), ground = std::move(ground),
             zone = std::move(zone)] { emit BandsReady(altitude, ground, zone); },
            Qt::QueuedConnection);
    });
}

void TDispersionWindow::ShowPicture() {
    // Tab 1 holds the graphs and tab 2 the zone; the summary tab draws nothing here.
    if (tabs_->currentIndex() == 1) {
        const QImage image = Picture();
        // Picture returns a null image without a run, and the previous pixmap then stays.
        if (!image.isNull()) picture_->setPixmap(QPixmap::fromImage(image));
    } else if (tabs_->currentIndex() == 2) {
        // The map whole, made smaller to fit the tab when it has less room;
        // the export keeps its size.
        const QImage image = ZonePicture();
        if (image.isNull()) return;
        const QSize room = zoneScroll_->viewport()->size();
        // For example, a 1200×900 image in a 600×600 viewport is scaled to 600×450. An empty
        // viewport, such as one not yet laid out, gets the full size.
        const bool fits = image.width() <= room.width() && image.height() <= room.height();
        zonePicture_->setPixmap(QPixmap::fromImage(
            fits || room.isEmpty() ? image
                                   : image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
}

QImage TDispersionWindow::Picture() const {
    if (!run_) return {};
    // Painted from a copy: the flights go on meanwhile.
    const TDispersionSummary summary = run_->study.SummaryCopy();
    const std::vector<TVariation>& variations = run_->study.Setup().variations;
    // The picture's size follows the summary and the number of variations, one more reason to
    // paint from the same copy.
    QImage image(DispersionPictureSize(summary, variations.size()), QImage::Format_RGB32);
    QPainter painter(&image);
    PaintDispersion(painter, summary, variations, decimalSeparator_);
    return image;
}

QImage TDispersionWindow::ZonePicture() const {
    if (!run_) return {};
    const TDispersionSummary summary = run_->study.SummaryCopy();
    QImage image(LandingZonePictureSize(summary), QImage::Format_RGB32);
    QPainter painter(&image);
    PaintLandingZone(painter, summary, decimalSeparator_);
    return image;
}

bool TDispersionWindow::ExportZonePicture(const QString& path) {
    return WriteSafely(path, QStringLiteral("l'image"), [&](QIODevice& device) {
        if (!run_) return false;
        // Only a lower-case ".svg" ending chooses SVG. Without a run the writer returns false,
        // which WriteSafely treats as a failure.
        return WriteLandingZonePicture(device, path.endsWith(QStringLiteral(".svg")),
                                       run_->study.SummaryCopy(), decimalSeparator_);
    });
}

bool TDispersionWindow::ExportPicture(const QString& path) {
    return WriteSafely(path, QStringLiteral("l'image"), [&](QIODevice& device) {
        if (!run_) return false;
        return WriteDispersionPicture(device, path.endsWith(QStringLiteral(".svg")),
                                      run_->study.SummaryCopy(), run_->study.Setup().variations,
                                      decimalSeparator_);
    });
}

void TDispersionWindow::Refresh() {
    if (!run_) return;
    const TStudyProgress p = run_->study.Progress(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run_->start).count());
    // For example, 250 of 1000 flights done gives 250, a quarter of the bar. A total of 0 is taken
    // as 1, so there is no division by zero.
    progress_->setValue(static_cast<int>(p.done * 1000 / std::max<std::uint64_t>(p.total, 1)));
    rate_->setText(QStringLiteral("%1 / %2 vols, %3 vols/s, reste %4")
                       .arg(p.done)
                       .arg(p.total)
                       .arg(static_cast<qlonglong>(p.rate))
                       .arg(QString::fromStdString(DurationText(p.secondsLeft))));
    summary_->setPlainText(SummaryText());
    // The picture shown is drawn afresh twice a second.
    if (++refreshes_ % 5 == 0) ShowPicture();
    // Finish calls Refresh after stopping the timer, and the isActive test keeps that call, or one
    // after Stop, from finishing a second time.
    if (run_->done.load() && refresh_->isActive()) {
        if (worker_.joinable()) worker_.join();
        Finish();
    }
}

QString TDispersionWindow::SummaryText() const {
    if (!run_) return QString();
    return QString::fromStdString(run_->study.HumanText(decimalSeparator_));
}

std::string TDispersionWindow::SummaryJson() const {
    if (!run_) return {};
    return run_->study.JsonText();
}

std::string TDispersionWindow::SamplesCsv() const {
    if (!run_) return {};
    // The lock keeps the worker from writing while the file position moves.
    std::lock_guard lock(run_->rowsMutex);
    std::string text;
    // Empty when lines were lost, no file exists or the flush fails, so a partial CSV is never
    // returned.
    if (!run_->rows || run_->rowsLost || std::fflush(run_->rows) != 0) return text;
    const long end = std::ftell(run_->rows);
    std::rewind(run_->rows);
    // ftell gives -1 on failure, which leaves the text empty.
    text.resize(end > 0 ? static_cast<std::size_t>(end) : 0);
    const std::size_t read = std::fread(text.data(), 1, text.size(), run_->rows);
    text.resize(read);
    // Seeks back to the end so the worker's next Write appends rather than overwriting.
    std::fseek(run_->rows, 0, SEEK_END);
    return text;
}

bool TDispersionWindow::ExportSummary(const QString& path) {
    const std::string json = SummaryJson();
    return WriteSafely(path, QStringLiteral("le résumé"),
                       [&](QIODevice& device) { return WriteText(json, device); });
}

bool TDispersionWindow::ExportSamples(const QString& path) {
    // Lost lines are refused in a box before any file is written.
    if (run_ && (!run_->rows || run_->rowsLost)) {
        ShowFailureBox(QStringLiteral("Les variantes n'ont pas pu être gardées : plus de place "
                                      "pour le fichier temporaire."));
        return false;
    }
    // Without a run an empty file is written.
    if (!run_) return WriteSafely(path, QStringLiteral("les variantes"),
                                  [](QIODevice&) { return true; });
    // Copied in chunks: the lines of millions of variants never sit in memory.
    // The lock is held while copying only, not while a box says a failure.
    return WriteSafely(path, QStringLiteral("les variantes"), [this](QIODevice& device) {
        std::lock_guard lock(run_->rowsMutex);
        if (std::fflush(run_->rows) != 0) return false;
        std::rewind(run_->rows);
        char chunk[1 << 16];
        std::size_t n;
        bool ok = true;
        // Copies in 64 KiB chunks until fread returns 0; a short device write stops the loop.
        while (ok && (n = std::fread(chunk, 1, sizeof chunk, run_->rows)) > 0)
            ok = device.write(chunk, static_cast<qint64>(n)) == static_cast<qint64>(n);
        // fread also returns 0 on a read error, which only ferror tells apart from the end of the
        // file.
        ok = ok && std::ferror(run_->rows) == 0;
        // Back to the end, so later Writes append.
        std::fseek(run_->rows, 0, SEEK_END);
        return ok;
    });
}

void TDispersionWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only the zone tab depends on the viewport's size, so only it is redrawn.
    if (tabs_->currentIndex() == 2) ShowPicture();
}

void TDispersionWindow::closeEvent(QCloseEvent* event) {
    // Closing stops a running study and joins its worker before the dialog closes.
    Stop();
    QDialog::closeEvent(event);
}

void TDispersionWindow::setVisible(bool visible) {
    // Hiding stops a running study too, so no run goes on unseen.
    if (!visible) Stop();
    QDialog::setVisible(visible);
}
