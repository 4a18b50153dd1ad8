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
#include "app/dispersionwindow.h"
#include "app/exports.h"
#include "charts/chart.h"
#include "locale/locale.h"
#include "plot/plot.h"
#include "results/export.h"
#include "results/format.h"
#include "results/readout.h"
#include "results/resulttable.h"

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



TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);

    // The results panel: a caption and a text for each result of stage 1
    // (stage 2's joins it), found by their names. Before the first run the
    // texts are only blanks (the form description cannot hold a text of
    // blanks alone); a ballistic landing point is shown for a flight with a
    // parachute.
    for (const TResultRow& row : kResults) {
        if (row.stage != 1) continue;
        const auto label = [this](std::string_view name) {
            return findChild<QLabel*>(QString::fromUtf8(name.data(), qsizetype(name.size())));
        };
        const TPanelRow panel{&row, label(row.captionControl), label(row.textKey)};
        Q_ASSERT(panel.caption && panel.value);
        panel.caption->setText(QString::fromUtf8(row.caption.data(), qsizetype(row.caption.size())));
        panel.value->setText(QString(row.blanks, u' '));
        if (row.shown == rsBallistic) {
            panel.caption->hide();
            panel.value->hide();
        }
        panelRows_.push_back(panel);
    }

    Trajectoire->SetTitle(QStringLiteral("Trajectoire"));
    Trajectoire->SetLeftAxisTitle(QStringLiteral("Altitude"));
    Series1 = Trajectoire->AddSeries(QStringLiteral("Series1"), siSeries1);
    Series2 = Trajectoire->AddSeries(QStringLiteral("Series2"), siSeries2);
    Chart1->SetTitle(QStringLiteral("TChart"));
    Series3 = Chart1->AddSeries(QStringLiteral("Series3"), siSeries3);

    // The motor boxes keep whatever is typed, letter case included: only the
    // exact listed name finds a motor.
    for (QComboBox* motor : {Moteur1, Moteur2})
        motor->completer()->setCaseSensitivity(Qt::CaseSensitive);

    // The window's background is the button face; the status line keeps the
    // system's font, every other control takes the window font.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    centralWidget()->setFont(WindowFont());

    actions_ = new TChartActions(*this, *Trajectoire, *Chart1, *StatusBar1);
    KeepAction = actions_->keep;
    ClearKeptAction = actions_->clearKept;
    ExportPointsAction = actions_->exportPoints;
    ExportResultsAction = actions_->exportResults;
    SaveReportAction = actions_->saveReport;
    DispersionAction = new QAction(QStringLiteral("&Dispersion…"), this);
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

    // Return and Enter on the focused button start a run, as Space does.
    BMiseAFeu->setAutoDefault(true);

    connect(BMiseAFeu, &QPushButton::clicked, this, &TForm1::BMiseAFeuClick);
    connect(Bietage, &QCheckBox::toggled, this, &TForm1::BietageClick);
    connect(TMiseAFeu2, &QLineEdit::textChanged, this, &TForm1::TMiseAFeu2Change);
    Trajectoire->SetReadOut([this](std::size_t series, const TSeriesPoint& p) {
        return QString::fromStdString(
            PathReadOut(p.x, p.y, p.kind, series == 0 ? 1 : 2, decimalSeparator_));
    });
    Chart1->SetReadOut([this](std::size_t, const TSeriesPoint& p) {
        return QString::fromStdString(AltitudeReadOut(p.x, p.y, decimalSeparator_));
    });
    ShowFlights();

    StatusBar1->showMessage(kWelcomeText);

    ReadMotorFolder();
    ConnectMotorBoxMenus();
    SetUpLiveMode();
    connect(BDispersion, &QPushButton::clicked, this, &TForm1::DispersionClick);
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
        connect(dispersion_, &TDispersionWindow::BandsReady, this, &TForm1::ShowDispersionBands);
        connect(dispersion_, &TDispersionWindow::BandsCleared, this,
                &TForm1::ClearDispersionBands);
    }
    dispersion_->show();
    dispersion_->raise();
    dispersion_->activateWindow();
}

void TForm1::FieldsEdited() {
    ++edits_;
    ClearDispersionBands();
    SetDesignModified(true);
    AskLiveRun();
}

void TForm1::ShowDispersionBands(const TChartBand& altitude, const TChartBand& ground) {
    if (dispersionEdits_ != edits_) return;  // the fields have changed since
    if (flownEdits_ != edits_) {
        try {
            Run();
        } catch (const std::exception&) {
            return;  // no band beneath a flight that did not fly
        }
    }
    Chart1->SetBand(altitude);
    Trajectoire->SetBand(ground);
}

void TForm1::ClearDispersionBands() {
    if (!DispersionBandsShown()) return;
    Chart1->SetBand({});
    Trajectoire->SetBand({});
}

bool TForm1::DispersionBandsShown() const {
    return !Chart1->Band().Empty() || !Trajectoire->Band().Empty();
}

void TForm1::ReadDecimalSeparator() {
    const QString separator = SystemDecimalSeparator();
    decimalSeparator_ = separator.toStdString();
    Trajectoire->SetDecimalSeparator(separator);
    Chart1->SetDecimalSeparator(separator);
}

// The fields' first texts are written with the decimal separator in force
// now, so that an untouched window runs in every locale.
void TForm1::ShowDefaults() {
    SetFieldTexts(DefaultFieldTexts(decimalSeparator_));
}

void TForm1::SetFieldTexts(const TFieldTexts& texts) {
    for (const TField& field : kFields) {
        const QString text = QString::fromStdString(texts.*field.text);
        QWidget* control = FieldControl(field);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(text);
        } else if (auto* box = qobject_cast<QComboBox*>(control)) {
            // A motor the box does not list is typed in, as a user would.
            const int at = box->findText(text);
            if (at >= 0) box->setCurrentIndex(at);
            else box->setEditText(text);
        }
    }
}

QWidget* TForm1::FieldControl(const TField& field) const {
    auto* control = findChild<QWidget*>(
        QString::fromUtf8(field.control.data(), qsizetype(field.control.size())));
    Q_ASSERT(control);
    return control;
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
    QMainWindow::changeEvent(event);
}

TFieldTexts TForm1::FieldTexts() const {
    TFieldTexts texts;
    for (const TField& field : kFields) {
        const QWidget* control = FieldControl(field);
        if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            texts.*field.text = edit->text().toStdString();
        else if (const auto* box = qobject_cast<const QComboBox*>(control))
            texts.*field.text = box->currentText().toStdString();
    }
    return texts;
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
            QWidget* control = FieldControl(refused->Field());
            control->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
        }
    }
}

TFlightInputs TForm1::ReadInputs() const {
    TFlightInputs inputs = ReadFlightInputs(FieldTexts(), Bietage->isChecked(), decimalSeparator_);
    if (designMotors_) inputs.motors = &*designMotors_;
    else inputs.motors = &motors_;
    return inputs;
}

void TForm1::Run() {
    const TFlightInputs inputs = ReadInputs();
    const TFlightResults& results =
        FlyInto(flight_, inputs, Ortho->isChecked(), [](std::string_view function,
                                                        std::string_view kind) {
            ShowMathErrorBox(function, kind);
        });
    lastInputs_ = flight_.inputs;
    flownEdits_ = edits_;
    ShowResults(results);
    ShowFlights();
}

void TForm1::ShowResults(const TFlightResults& results) {
    const TResultTexts texts = ResultTexts(results, decimalSeparator_);
    // A flight the model computes but should not be trusted as it stands
    // says so on the status line and over every result.
    const QString warnings =
        QString::fromStdString(WarningsText(results.warnings)).trimmed().replace(u'\n', u' ');
    const auto show = [&](QLabel* label, const std::string& text) {
        label->setText(QString::fromStdString(text));
        label->setToolTip(warnings);
        FitToText(label);
        KeepInView(label);
    };
    // The panel shows where the stages land after every flight; the
    // ballistic landing point only for a flight with a parachute.
    for (const TPanelRow& row : panelRows_) {
        show(row.value, texts.*row.result->text);
        if (row.result->shown == rsBallistic) {
            row.caption->setVisible(results.ballistic);
            row.value->setVisible(results.ballistic);
        }
    }
    // The status line is left as it was for a flight without warnings, but
    // for the warnings of the flight before.
    if (!warnings.isEmpty()) {
        if (shownWarnings_.isEmpty()) statusBeforeWarnings_ = StatusBar1->currentMessage();
        StatusBar1->showMessage(warnings);
    } else if (!shownWarnings_.isEmpty() && StatusBar1->currentMessage() == shownWarnings_) {
        StatusBar1->showMessage(statusBeforeWarnings_);
    }
    shownWarnings_ = warnings;
}

void TForm1::BietageClick() {
    const bool twoStage = Bietage->isChecked();
    for (QLineEdit* field : {TPoids2, TCx2, TS2, TMiseAFeu2, TParachute2, TOuverture2})
        field->setEnabled(twoStage);
}

void TForm1::TMiseAFeu2Change() {
    StatusBar1->showMessage(kIgnitionHintText);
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
    Chart1->SetMarkers(std::move(altitude));
    Trajectoire->SetMarkers(std::move(path));

    // The legend tells the kept flights apart from the last complete flight.
    if (lastInputs_) kept_.Relabel(*lastInputs_, decimalSeparator_);
    const auto details = [this](const TKeptFlight& k) { return KeptDetails(k); };
    Trajectoire->SetColourEntries(ParachuteEntries(flight_, {&flight_.series1, &flight_.series2}));
    Chart1->SetColourEntries(ParachuteEntries(flight_, {&flight_.series3}));
    Trajectoire->SetFlights(&flight_, kept_.Lines({siSeries1, siSeries2}, details));
    Chart1->SetFlights(&flight_, kept_.Lines({siSeries3}, details));
    UpdateKeepAction();
    ClearKeptAction->setEnabled(!kept_.Empty());
}

void TForm1::KeepFlight() {
    if (!flight_.results || kept_.Full()) return;
    kept_.Keep(flight_);
    ShowFlights();
}

void TForm1::RemoveKeptFlight(int index) {
    kept_.Remove(index);
    ShowFlights();
}

void TForm1::ClearKeptFlights() {
    kept_.Clear();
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
    return WriteSafely(path, QStringLiteral("les points"), [&](QIODevice& device) {
        return WritePointsCsv(device, flight_, kept);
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
    const auto rows = PanelRows(false);
    const auto add = [&lines, &rows, this](const TFlightResults& results) {
        const TResultTexts texts = ResultTexts(results, decimalSeparator_);
        for (const TPanelRow& row : rows)
            lines << row.caption->text() + u' ' + QString::fromStdString(texts.*row.result->text);
    };
    if (flight_.results) add(*flight_.results);
    for (const TKeptFlight& k : kept_.All()) {
        lines << QString() << QStringLiteral("Vol gardé : ") + k.label;
        add(k.Results());
    }
    return ::ReportImage(*Trajectoire, *Chart1, centralWidget()->font(), lines);
}

bool TForm1::SaveReport(const QString& path) {
    const QImage image = ReportImage();
    return WriteSafely(path, QStringLiteral("la planche"),
                       [&](QIODevice& device) { return WritePng(image, device); });
}
