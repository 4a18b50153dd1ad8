#include "app/Unit1.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <array>
#include <exception>
#include <initializer_list>
#include <utility>

#include "app/application.h"
#include "app/chartactions.h"
#include "app/checkspanel.h"
#include "app/designdocument.h"
#include "app/dispersionwindow.h"
#include "app/exports.h"
#include "app/fieldspanel.h"
#include "app/resultspanel.h"
#include "app/topview.h"
#include "charts/chart.h"
#include "locale/locale.h"
#include "plot/plot.h"
#include "results/export.h"
#include "results/format.h"
#include "results/readout.h"
#include "results/resulttable.h"
#include "ui_Unit1.h"

namespace {
// The legend's word for the purple of a chart whose series hold a point under
// a parachute (the last points of a stage, read from the end); none for a
// flight without a parachute, whose points are not read.
std::vector<TLegendEntry> ParachuteEntries(const TFlight& flight,
                                           std::initializer_list<const TSeriesData*> series) {
    if (flight.inputs.parachute1 == 0.0 && flight.inputs.parachute2 == 0.0) return {};
    const auto purple = [](const TSeriesPoint& p) { return PointColour(p.kind) == clPurple; };
    for (const TSeriesData* data : series) {
        const auto points = data->Points();
        if (std::any_of(points.rbegin(), points.rend(), purple))
            return {{QColor::fromRgb(PixelColour(clPurple)), QStringLiteral("Sous parachute")}};
    }
    return {};
}

}  // namespace

// The generated form, set up on the window as the window is made.
struct TForm1::TGeneratedForm {
    explicit TGeneratedForm(TForm1& window) { ui.setupUi(&window); }
    Ui::TForm1 ui;
};

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), form_(std::make_unique<TGeneratedForm>(*this)), ui(form_->ui) {
    fields_ = std::make_unique<TFieldsPanel>(*this, *ui.Bietage, decimalSeparator_);
    results_ = std::make_unique<TResultsPanel>(*this, *ui.StatusBar1,
                                               [this](const QLabel* label) { KeepInView(label); });
    // The Contrôles panel stands right of the wind's and the pad's fields,
    // above the landing results; the window widens for it.
    checks_ = std::make_unique<TChecksPanel>(*centralWidget(), QRect(990, 8, 390, 248));

    ui.Trajectoire->SetTitle(QStringLiteral("Trajectoire"));
    ui.Trajectoire->SetLeftAxisTitle(QStringLiteral("Altitude"));
    Series1 = ui.Trajectoire->AddSeries(QStringLiteral("Series1"), siSeries1);
    Series2 = ui.Trajectoire->AddSeries(QStringLiteral("Series2"), siSeries2);
    ui.Chart1->SetTitle(QStringLiteral("TChart"));
    Series3 = ui.Chart1->AddSeries(QStringLiteral("Series3"), siSeries3);
    SetUpTopView();

    // The motor boxes keep whatever is typed, letter case included: only the
    // exact listed name finds a motor.
    for (QComboBox* motor : {ui.Moteur1, ui.Moteur2})
        motor->completer()->setCaseSensitivity(Qt::CaseSensitive);

    // The window's background is the button face; the status line keeps the
    // system's font, every other control takes the window font.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    centralWidget()->setFont(WindowFont());

    actions_ =
        new TChartActions(*this, *ui.Trajectoire, *ui.Chart1, *ui.VueDessus, *ui.StatusBar1);
    KeepAction = actions_->keep;
    ClearKeptAction = actions_->clearKept;
    ExportPointsAction = actions_->exportPoints;
    ExportResultsAction = actions_->exportResults;
    SaveReportAction = actions_->saveReport;
    DispersionAction = new QAction(QStringLiteral("&Dispersion…"), this);
    DispersionAction->setObjectName(QStringLiteral("OuvrirDispersion"));
    // Ctrl+D alone deletes a character in a text field.
    DispersionAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    DispersionAction->setShortcutContext(Qt::WindowShortcut);
    connect(DispersionAction, &QAction::triggered, this, &TForm1::DispersionClick);
    addAction(DispersionAction);
    SetUpMenuBar();
    SetUpDesignFiles();
    PlaceControls();

    ReadDecimalSeparator();
    ShowDefaults();
    RulesChanged();

    // Return and Enter on the focused button start a run, as Space does.
    ui.BMiseAFeu->setAutoDefault(true);

    connect(ui.BMiseAFeu, &QPushButton::clicked, this, &TForm1::BMiseAFeuClick);
    connect(ui.Bietage, &QCheckBox::toggled, this, &TForm1::BietageClick);
    connect(ui.TMiseAFeu2, &QLineEdit::textChanged, this, &TForm1::TMiseAFeu2Change);
    ui.Trajectoire->SetReadOut([this](std::size_t series, const TSeriesPoint& p) {
        return QString::fromStdString(
            PathReadOut(p.x, p.y, p.kind, series == 0 ? 1 : 2, decimalSeparator_));
    });
    ui.Chart1->SetReadOut([this](std::size_t, const TSeriesPoint& p) {
        return QString::fromStdString(AltitudeReadOut(p.x, p.y, decimalSeparator_));
    });
    ShowFlights();

    ui.StatusBar1->showMessage(kWelcomeText);

    ReadMotorFolder();
    ConnectMotorBoxMenus();
    SetUpLiveMode();
    connect(ui.BDispersion, &QPushButton::clicked, this, &TForm1::DispersionClick);
}

// The dispersion window's threads stop before the motors they fly go.
TForm1::~TForm1() {
    delete dispersion_;
}

void TForm1::DispersionClick() {
    if (!dispersion_) {
        dispersion_ = new TDispersionWindow(
            this,
            [this] {
                TFlightInputs inputs = ReadInputs();
                dispersionEdits_ = edits_;
                return inputs;
            },
            decimalSeparator_);
        dispersion_->setWindowFlag(Qt::Window);
        dispersion_->SetFieldSource([this](const TFlightInputs& inputs) {
            return ReadLandingFieldOf(LandingField(), inputs);
        });
        // Its flights are judged by the rules of the Contrôles panel.
        dispersion_->SetRules(checks_->Rules());
        connect(dispersion_, &TDispersionWindow::BandsReady, this, &TForm1::ShowDispersionBands);
        connect(dispersion_, &TDispersionWindow::BandsCleared, this, &TForm1::ClearDispersionBands);
    }
    dispersion_->show();
    dispersion_->raise();
    dispersion_->activateWindow();
}

std::optional<TLandingZone> TForm1::DispersionZone() const {
    if (!dispersion_ || dispersionEdits_ != edits_ || flownEdits_ != edits_) return std::nullopt;
    return dispersion_->LastZone();
}

void TForm1::FieldsEdited() {
    ++edits_;
    ClearDispersionBands();
    document_->SetModified(true);
    AskLiveRun();
}

void TForm1::ShowDispersionBands(const TChartBand& altitude, const TChartBand& ground,
                                  const TChartBand& zone) {
    if (dispersionEdits_ != edits_) return;  // the fields have changed since
    if (flownEdits_ != edits_) {
        try {
            Run();
        } catch (const std::exception&) {
            return;  // no band beneath a flight that did not fly
        }
    }
    ui.Chart1->SetBand(altitude);
    ui.Trajectoire->SetBand(ground);
    ui.VueDessus->SetBand(zone);
}

void TForm1::ClearDispersionBands() {
    if (!DispersionBandsShown()) return;
    ui.Chart1->SetBand({});
    ui.Trajectoire->SetBand({});
    ui.VueDessus->SetBand({});
}

bool TForm1::DispersionBandsShown() const {
    return !ui.Chart1->Band().Empty() || !ui.Trajectoire->Band().Empty() ||
           !ui.VueDessus->Band().Empty();
}

void TForm1::ReadDecimalSeparator() {
    const QString separator = SystemDecimalSeparator();
    decimalSeparator_ = separator.toStdString();
    ui.Trajectoire->SetDecimalSeparator(separator);
    ui.Chart1->SetDecimalSeparator(separator);
    ui.VueDessus->SetDecimalSeparator(separator);
}

// The fields' first texts are written with the decimal separator in force
// now, so that an untouched window runs in every locale.
void TForm1::ShowDefaults() {
    fields_->SetTexts(DefaultFieldTexts(decimalSeparator_));
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
    QMainWindow::changeEvent(event);
}

void TForm1::BMiseAFeuClick() {
    // What a run raises is reported here rather than thrown on through Qt's
    // event handling, which would skip the clean-up of its frames.
    try {
        Run();
    } catch (const std::exception& error) {
        // The charts show what the run reached: its points and events up to
        // a fault, or, for a run refused before its first step, the flight
        // they showed.
        ShowFlights();
        ShowErrorBox(error);
        // The refused field is where the user goes next.
        if (const auto* refused = dynamic_cast<const EFieldRefused*>(&error)) {
            QWidget* control = fields_->Control(refused->Field());
            control->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
        }
    }
}

TFlightInputs TForm1::ReadInputs() const {
    TFlightInputs inputs =
        ReadFlightInputs(fields_->Texts(), ui.Bietage->isChecked(), decimalSeparator_);
    if (const TDesignMotors* carried = document_->Motors())
        inputs.motors = carried;
    else
        inputs.motors = &motors_;
    inputs.windProfile = document_->WindProfile();
    return inputs;
}

void TForm1::Run() {
    const TFlightInputs inputs = ReadInputs();
    const TFlightResults& results = FlyInto(
        flight_, inputs, ui.Ortho->isChecked(),
        [](std::string_view function, std::string_view kind) { ShowMathErrorBox(function, kind); },
        true);
    lastInputs_ = flight_.inputs;
    flownEdits_ = edits_;
    ShowResults(results);
    ShowFlights();
}

void TForm1::ShowResults(const TFlightResults& results) {
    results_->Show(results, flight_.inputs, decimalSeparator_);
    ShowChecks();
}

void TForm1::BietageClick() {
    fields_->FollowTwoStage();
}

void TForm1::TMiseAFeu2Change() {
    ui.StatusBar1->showMessage(kIgnitionHintText);
}

// The events: stage 1's on the altitude chart; the apogee and the landing of
// each stage on the flight path.
void TForm1::ShowFlights() {
    std::vector<TChartMarker> altitude, path;
    const bool twoStage = flight_.inputs.twoStage;
    for (const TFlightEvent& e : flight_.events) {
        // A parachute that opens at the apogee is marked by the apogee.
        const auto atApogee = [&e](const TFlightEvent& other) {
            return other.kind == evApogee && other.stage == e.stage && other.step == e.step;
        };
        if (e.kind == evParachute &&
            std::any_of(flight_.events.begin(), flight_.events.end(), atApogee))
            continue;
        const QString label = QString::fromStdString(EventLabel(e.kind));
        if (e.stage == 1) altitude.push_back({e.t, e.z, label});
        if (e.kind == evApogee || e.kind == evLanding)
            path.push_back(
                {e.x, e.z, twoStage ? label + QStringLiteral(" %1").arg(e.stage) : label});
    }
    ui.Chart1->SetMarkers(std::move(altitude));
    ui.Trajectoire->SetMarkers(std::move(path));
    ui.VueDessus->SetMarkers(TopViewMarkers(flight_));

    // The legend tells the kept flights apart from the last complete flight.
    if (lastInputs_) kept_.Relabel(*lastInputs_, decimalSeparator_);
    const auto details = [this](const TKeptFlight& k) { return KeptDetails(k); };
    ui.Trajectoire->SetColourEntries(
        ParachuteEntries(flight_, {&flight_.series1, &flight_.series2}));
    ui.Chart1->SetColourEntries(ParachuteEntries(flight_, {&flight_.series3}));
    ui.Trajectoire->SetFlights(&flight_, kept_.Lines({siSeries1, siSeries2}, details));
    std::vector<TKeptLines> altitudeLines = kept_.Lines({siSeries3}, details);
    AddMeasuredLines(altitudeLines);
    ui.Chart1->SetFlights(&flight_, std::move(altitudeLines));
    ui.VueDessus->SetColourEntries(
        ParachuteEntries(flight_, {&flight_.track1.points, &flight_.track2.points}));
    ui.VueDessus->SetFlights(&flight_, kept_.Lines({siTrack1, siTrack2}, details));
    UpdateKeepAction();
    ClearKeptAction->setEnabled(!kept_.Empty() || measured_);
    FitCxAction->setEnabled(measured_.has_value());
}

void TForm1::KeepFlight() {
    if (!flight_.results || kept_.Full()) return;
    kept_.Keep(flight_);
    ShowFlights();
}

void TForm1::RemoveKeptFlight(int index) {
    // The measured flight's entry comes after the kept flights'.
    if (index >= static_cast<int>(kept_.All().size()))
        measured_.reset();
    else
        kept_.Remove(index);
    ShowFlights();
}

void TForm1::ClearKeptFlights() {
    kept_.Clear();
    measured_.reset();
    ShowFlights();
}

QString TForm1::KeptDetails(const TKeptFlight& flight) const {
    return flight.label + u'\n' +
           QString::fromStdString(ResultsText(ResultTexts(flight.Results(), decimalSeparator_)))
               .trimmed();
}

void TForm1::UpdateKeepAction() {
    KeepAction->setEnabled(flight_.results.has_value() && !kept_.Full());
}

void TForm1::CopyChartImage(TChart* chart) {
    QGuiApplication::clipboard()->setImage(chart->RenderImage(chart->size()));
}

bool TForm1::SaveChartImage(TChart* chart, const QString& path, QSize size) {
    return WriteSafely(path, QStringLiteral("l'image"), [&](QIODevice& device) {
        return WriteChartImage(*chart, path, size, device);
    });
}

bool TForm1::ExportPoints(const QString& path) {
    std::vector<const TFlight*> kept;
    for (const TKeptFlight& k : kept_.All()) kept.push_back(k.flight.get());
    const TSeriesData* measured = measured_ ? measured_->series.get() : nullptr;
    return WriteSafely(path, QStringLiteral("les points"), [&](QIODevice& device) {
        return WritePointsCsv(device, flight_, kept, measured);
    });
}

bool TForm1::ExportResults(const QString& path) {
    std::string text;
    if (flight_.results)
        text = FlightResultsText(*flight_.results, flight_.inputs, decimalSeparator_);
    for (const TKeptFlight& k : kept_.All())
        text += "\nVol gardé : " + k.label.toStdString() + '\n' +
                FlightResultsText(k.Results(), k.flight->inputs, decimalSeparator_);
    return WriteSafely(path, QStringLiteral("les résultats"),
                       [&](QIODevice& device) { return WriteText(text, device); });
}

QImage TForm1::ReportImage() {
    QStringList lines;
    const auto rows = results_->Rows(TResultsPanel::coResults);
    const auto add = [&lines, &rows, this](const TFlightResults& results) {
        const TResultTexts texts = ResultTexts(results, decimalSeparator_);
        for (const TResultsPanel::TRow& row : rows)
            lines << row.caption->text() + u' ' + QString::fromStdString(texts.*row.result->text);
    };
    if (flight_.results) add(*flight_.results);
    for (const TKeptFlight& k : kept_.All()) {
        lines << QString() << QStringLiteral("Vol gardé : ") + k.label;
        add(k.Results());
    }
    return ::ReportImage(*ui.Trajectoire, *ui.Chart1, centralWidget()->font(), lines);
}

bool TForm1::SaveReport(const QString& path) {
    const QImage image = ReportImage();
    return WriteSafely(path, QStringLiteral("la planche"),
                       [&](QIODevice& device) { return WritePng(image, device); });
}
