#include "app/Unit1.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "app/application.h"
#include "charts/chart.h"
#include "locale/locale.h"
#include "results/export.h"
#include "results/format.h"
#include "results/readout.h"

namespace {

// The window is laid out for a screen on which the window font's text is
// this many pixels high.
constexpr double kDesignTextHeight = 16.0;
// The window font's character height on the design screen.
constexpr int kDesignFontPixels = 13;
// The window's place on the design screen.
constexpr QPoint kDesignWindowPosition(222, 27);
// The least room between a caption and its field, on the design screen.
constexpr int kDesignCaptionGap = 3;
// The status line's height on the design screen.
constexpr int kDesignStatusHeight = 19;
// The left edge of the result texts, and the room kept right of the widest
// of them, on the design screen.
constexpr int kDesignResultColumn = 536;
constexpr int kDesignResultMargin = 8;
// The widest result text of an ordinary two-stage run.
constexpr auto kWidestUsualResult = "9999 km/h / 9999 km/h";

// The kept flights' tints: muted, apart from the current flight's colours
// and from one another.
const QColor kKeptTints[kMaxKeptFlights] = {
    QColor(120, 144, 176), QColor(190, 140, 150), QColor(140, 170, 130), QColor(196, 170, 120),
    QColor(160, 140, 190), QColor(110, 165, 165), QColor(170, 150, 130), QColor(150, 150, 150),
};

// Keeps the events of a run.
class TEventRecorder final : public TFlightEventSink {
  public:
    void OnEvent(const TFlightEvent& event) override { events.push_back(event); }
    std::vector<TFlightEvent> events;
};

// Passes the points on and notes whether the run cleared the series.
class TClearWatch final : public TPlotSink {
  public:
    explicit TClearWatch(TPlotSink& sink) : sink_(sink) {}
    void Clear(TSeriesId series) override {
        cleared = true;
        sink_.Clear(series);
    }
    void AddPoint(const TPlotPoint& point) override { sink_.AddPoint(point); }
    bool cleared = false;

  private:
    TPlotSink& sink_;
};

// The five result texts, in the panel's row order (that of ResultRows).
std::array<const std::string*, 5> InRowOrder(const TResultTexts& texts) {
    return {&texts.vMaxRampe, &texts.altitudeMax, &texts.portee, &texts.vMax, &texts.culmination};
}

}  // namespace

QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels here are Qt's device-independent pixels: on a screen of higher
    // resolution Qt multiplies them by the screen's pixel ratio.
    font.setPixelSize(kDesignFontPixels);
    return font;
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);

    // Before the first run the results panel shows only blanks beside its
    // captions (the form description cannot hold a text of blanks alone).
    const std::pair<QLabel*, int> blanks[] = {
        {LVMaxRampe, 5}, {LAltitudeMax, 6}, {LPortee, 7}, {LVMax, 8}, {LCulmination, 7},
    };
    for (const auto& [label, count] : blanks) label->setText(QString(count, u' '));

    Trajectoire->SetTitle(QStringLiteral("Trajectoire"));
    Trajectoire->SetLeftAxisTitle(QStringLiteral("Altitude"));
    Series1 = Trajectoire->AddSeries(QStringLiteral("Series1"), clRed);
    Series2 = Trajectoire->AddSeries(QStringLiteral("Series2"), clGreen);
    Chart1->SetTitle(QStringLiteral("TChart"));
    Series3 = Chart1->AddSeries(QStringLiteral("Series3"), clRed);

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
    PlaceControls();

    ReadDecimalSeparator();
    ShowDefaults();

    // Return and Enter on the focused button start a run, as Space does.
    BMiseAFeu->setAutoDefault(true);

    connect(BMiseAFeu, &QPushButton::clicked, this, &TForm1::BMiseAFeuClick);
    connect(Bietage, &QCheckBox::toggled, this, &TForm1::BietageClick);
    connect(TMiseAFeu2, &QLineEdit::textChanged, this, &TForm1::TMiseAFeu2Change);
    SetUpChartActions();

    StatusBar1->showMessage(kWelcomeText);

    ReadMotorFolder();
    ConnectMotorBoxMenus();
}

TForm1::~TForm1() = default;

void TForm1::PlaceControls() {
    scale_ = QFontMetricsF(centralWidget()->font(), centralWidget()).height() / kDesignTextHeight;
    const auto scaled = [this](int designPixels) { return qRound(designPixels * scale_); };

    const QList<QWidget*> controls =
        centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        const QRect r = control->geometry();
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->move(scaled(r.x()), scaled(r.y()));
            FitToText(label);
        } else {
            control->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()),
                                 scaled(r.height()));
        }
        // A check box whose caption would be cut widens to the right instead.
        if (auto* box = qobject_cast<QCheckBox*>(control))
            box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    }

    // A caption that would run into its field, to its right, ends just before
    // the field instead: the fonts here are wider for their height than the
    // design's.
    for (QLabel* label : centralWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QWidget* field = label->buddy();
        if (!field || field->x() <= label->x()) continue;
        const int right = field->x() - scaled(kDesignCaptionGap);
        if (label->x() + label->width() > right)
            label->move(std::max(0, right - label->width()), label->y());
    }

    // The result texts stand in one column just right of the widest caption
    // of the panel, so that no caption loses its colon under its value.
    int column = scaled(kDesignResultColumn);
    for (const auto& [caption, value] : ResultRows())
        column = std::max(column, caption->x() + caption->width() + scaled(kDesignCaptionGap));
    for (const auto& [caption, value] : ResultRows()) value->move(column, value->y());

    // The client area holds the controls above and the status line below,
    // which is no lower than its own font needs; it is wide enough for the
    // result texts of an ordinary two-stage run.
    const int statusHeight = std::max(scaled(kDesignStatusHeight), StatusBar1->sizeHint().height());
    StatusBar1->setFixedHeight(statusHeight);
    const QSize design = size();
    const int resultsRight = column + LVMax->fontMetrics().horizontalAdvance(kWidestUsualResult) +
                             scaled(kDesignResultMargin);
    resize(std::max(scaled(design.width()), resultsRight),
           scaled(design.height() - kDesignStatusHeight) + statusHeight);
    move(scaled(kDesignWindowPosition.x()), scaled(kDesignWindowPosition.y()));
}

std::array<std::pair<QLabel*, QLabel*>, 5> TForm1::ResultRows() const {
    return {{{Label13, LVMaxRampe},
             {Label14, LAltitudeMax},
             {Label15, LPortee},
             {Label16, LVMax},
             {Label17, LCulmination}}};
}

// A result text longer than the window widens it, so that nothing is cut.
void TForm1::KeepInView(const QLabel* label) {
    if (isMaximized() || isFullScreen()) return;
    const int needed = label->geometry().right() + 1 + qRound(kDesignResultMargin * scale_);
    if (needed > centralWidget()->width())
        resize(width() + needed - centralWidget()->width(), height());
}

void TForm1::FitToText(QLabel* label) {
    label->resize(label->sizeHint());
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
    const TFieldTexts texts = DefaultFieldTexts(decimalSeparator_);
    for (const TField& field : kFields) {
        const QString text = QString::fromStdString(texts.*field.text);
        QWidget* control = FieldControl(field);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(text);
        else if (auto* box = qobject_cast<QComboBox*>(control))
            box->setCurrentIndex(box->findText(text));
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
        TApplication* app = TApplication::Instance();
        if (!app) throw;
        app->ReportError(error);
    }
}

void TForm1::Run() {
    TFlightInputs inputs = ReadFlightInputs(FieldTexts(), Bietage->isChecked(), decimalSeparator_);
    inputs.motors = &motors_;

    TChartSink chartSink(*Series1, *Series2, *Series3);
    TClearWatch sink(chartSink);
    TEventRecorder events;
    TFlightResults results;
    try {
        results = RunFlight(
            inputs, sink,
            [](std::string_view function, std::string_view kind) {
                if (TApplication* app = TApplication::Instance())
                    app->ShowMathError(function, kind);
                else
                    ExecErrorBox(QString(), QString::fromStdString(MathErrorText(function, kind)));
            },
            &events);
    } catch (...) {
        // The charts hold the points up to the fault: they show its events
        // so far, and there is no complete flight to keep.
        if (sink.cleared) {
            currentResults_.reset();
            ShowEvents(events.events, inputs.twoStage);
            UpdateKeepAction();
        }
        throw;
    }

    if (Ortho->isChecked()) Series1->AddEqualAxesPoints(results.maxRange1, results.maxAltitude1);
    ShowResults(results);
    ShowEvents(events.events, inputs.twoStage);
    currentResults_ = results;
    lastInputs_ = inputs;
    UpdateKeepAction();
    // The legend tells the kept flights apart from this one.
    if (!kept_.empty()) ShowKeptFlights();
}

void TForm1::ShowResults(const TFlightResults& results) {
    const TResultTexts texts = ResultTexts(results, decimalSeparator_);
    const auto rows = ResultRows();
    const auto values = InRowOrder(texts);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QLabel* label = rows[i].second;
        label->setText(QString::fromStdString(*values[i]));
        FitToText(label);
        KeepInView(label);
    }
}

void TForm1::BietageClick() {
    const bool twoStage = Bietage->isChecked();
    for (QLineEdit* field : {TPoids2, TCx2, TS2, TMiseAFeu2}) field->setEnabled(twoStage);
}

void TForm1::TMiseAFeu2Change() {
    StatusBar1->showMessage(kIgnitionHintText);
}

void TForm1::SetUpChartActions() {
    const auto action = [this](const QString& text, const QKeySequence& keys,
                               Qt::ShortcutContext context) {
        auto* a = new QAction(text, this);
        a->setShortcut(keys);
        a->setShortcutContext(context);
        a->setToolTip(text);
        return a;
    };
    // Keeping and clearing work wherever the focus is: no field uses these keys.
    KeepAction = action(QStringLiteral("Garder ce vol"), QKeySequence(Qt::CTRL | Qt::Key_G),
                        Qt::WindowShortcut);
    KeepAction->setEnabled(false);
    ClearKeptAction = action(QStringLiteral("Effacer les vols gardés"),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), Qt::WindowShortcut);
    ClearKeptAction->setEnabled(false);
    ExportPointsAction = action(QStringLiteral("Exporter les points (CSV)…"),
                                QKeySequence(Qt::CTRL | Qt::Key_E), Qt::WidgetShortcut);
    ExportResultsAction = action(QStringLiteral("Exporter les résultats (texte)…"), QKeySequence(),
                                 Qt::WidgetShortcut);
    SaveReportAction = action(QStringLiteral("Enregistrer la planche (graphiques et résultats)…"),
                              QKeySequence(), Qt::WidgetShortcut);
    addAction(KeepAction);
    addAction(ClearKeptAction);
    connect(KeepAction, &QAction::triggered, this, &TForm1::KeepFlight);
    connect(ClearKeptAction, &QAction::triggered, this, &TForm1::ClearKeptFlights);
    // Each export asks where to save, then saves there unless the user gives up.
    const auto askThenSave = [this](QAction* a, const QString& caption, const QString& name,
                                    const QString& filter, bool (TForm1::*save)(const QString&)) {
        connect(a, &QAction::triggered, this, [this, caption, name, filter, save] {
            const QString path = AskSavePath(caption, name, filter);
            if (!path.isEmpty()) (this->*save)(path);
        });
    };
    askThenSave(ExportPointsAction, QStringLiteral("Exporter les points"),
                QStringLiteral("points.csv"), QStringLiteral("Fichiers CSV (*.csv)"),
                &TForm1::ExportPoints);
    askThenSave(ExportResultsAction, QStringLiteral("Exporter les résultats"),
                QStringLiteral("resultats.txt"), QStringLiteral("Fichiers texte (*.txt)"),
                &TForm1::ExportResults);
    askThenSave(SaveReportAction, QStringLiteral("Enregistrer la planche"),
                QStringLiteral("volute.png"), QStringLiteral("Images PNG (*.png)"),
                &TForm1::SaveReport);

    const std::pair<TChart*, QString> charts[] = {{Trajectoire, QStringLiteral("trajectoire")},
                                                  {Chart1, QStringLiteral("altitude")}};
    int number = 1;
    for (const auto& [chart, name] : charts) {
        QAction* copy = action(QStringLiteral("Copier l'image"), QKeySequence(Qt::CTRL | Qt::Key_C),
                               Qt::WidgetShortcut);
        QAction* save = action(QStringLiteral("Enregistrer l'image (PNG ou SVG)…"),
                               QKeySequence(Qt::CTRL | Qt::Key_S), Qt::WidgetShortcut);
        TChart* target = chart;
        const QString fileName = name;
        connect(copy, &QAction::triggered, this, [this, target] { CopyChartImage(target); });
        connect(save, &QAction::triggered, this, [this, target, fileName] {
            const QString path = AskSavePath(
                QStringLiteral("Enregistrer l'image"), fileName + QStringLiteral(".png"),
                QStringLiteral("Images PNG (*.png);;Images SVG (*.svg)"));
            if (path.isEmpty()) return;
            // The size of the picture, the chart's own at first.
            QDialog dialog(this);
            dialog.setWindowTitle(QStringLiteral("Taille de l'image"));
            auto* form = new QFormLayout(&dialog);
            auto* width = new QSpinBox(&dialog);
            auto* height = new QSpinBox(&dialog);
            for (QSpinBox* box : {width, height}) {
                box->setRange(64, 8192);
                box->setSuffix(QStringLiteral(" px"));
            }
            width->setValue(target->width());
            height->setValue(target->height());
            width->setAccessibleName(QStringLiteral("Largeur de l'image"));
            height->setAccessibleName(QStringLiteral("Hauteur de l'image"));
            form->addRow(QStringLiteral("&Largeur :"), width);
            form->addRow(QStringLiteral("&Hauteur :"), height);
            auto* buttons =
                new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            form->addRow(buttons);
            connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            if (dialog.exec() != QDialog::Accepted) return;
            SaveChartImage(target, path, QSize(width->value(), height->value()));
        });
        // The keyboard's way to a chart: Ctrl+1 and Ctrl+2 give it the focus;
        // the menu key or Shift+F10 then opens its menu.
        QAction* focus = action(QStringLiteral("Aller au graphique %1").arg(number),
                                QKeySequence(Qt::CTRL | (number == 1 ? Qt::Key_1 : Qt::Key_2)),
                                Qt::WindowShortcut);
        connect(focus, &QAction::triggered, chart,
                [target] { target->setFocus(Qt::ShortcutFocusReason); });
        addAction(focus);
        ++number;

        chart->addAction(copy);
        chart->addAction(save);
        for (QAction* a : {ExportPointsAction, ExportResultsAction, SaveReportAction})
            chart->addAction(a);
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        chart->addAction(separator);
        chart->addAction(KeepAction);
        chart->addAction(ClearKeptAction);
        connect(chart, &TChart::RemoveKeptRequested, this, &TForm1::RemoveKeptFlight);
        connect(chart, &TChart::FocusTaken, this, [this] {
            if (menuHinted_) return;
            menuHinted_ = true;
            StatusBar1->showMessage(kChartMenuHintText);
        });
    }

    Trajectoire->SetReadOut([this](std::size_t series, const TSeriesPoint& p) {
        return QString::fromStdString(
            PathReadOut(p.x, p.y, p.colour, series == 0 ? 1 : 2, decimalSeparator_));
    });
    Chart1->SetReadOut([this](std::size_t, const TSeriesPoint& p) {
        return QString::fromStdString(AltitudeReadOut(p.x, p.y, decimalSeparator_));
    });
}

// Stage 1's events on the altitude chart; the apogee and the landing of each
// stage on the flight path.
void TForm1::ShowEvents(const std::vector<TFlightEvent>& events, bool twoStage) {
    std::vector<TChartMarker> altitude, path;
    for (const TFlightEvent& e : events) {
        const QString label = QString::fromStdString(EventLabel(e.kind));
        if (e.stage == 1) altitude.push_back({e.t, e.z, label});
        if (e.kind == evApogee || e.kind == evLanding)
            path.push_back(
                {e.x, e.z, twoStage ? label + QStringLiteral(" %1").arg(e.stage) : label});
    }
    Chart1->SetMarkers(std::move(altitude));
    Trajectoire->SetMarkers(std::move(path));
}

void TForm1::KeepFlight() {
    if (!currentResults_ || static_cast<int>(kept_.size()) >= kMaxKeptFlights) return;
    TKeptFlight flight;
    flight.inputs = *lastInputs_;
    flight.results = *currentResults_;
    flight.series[0] = std::make_shared<const TSeriesData>(Series1->Data());
    flight.series[1] = std::make_shared<const TSeriesData>(Series2->Data());
    flight.series[2] = std::make_shared<const TSeriesData>(Series3->Data());
    // The first tint no kept flight wears.
    for (const QColor& tint : kKeptTints) {
        const bool used = std::any_of(kept_.begin(), kept_.end(),
                                      [&tint](const TKeptFlight& k) { return k.tint == tint; });
        if (!used) {
            flight.tint = tint;
            break;
        }
    }
    kept_.push_back(std::move(flight));
    ShowKeptFlights();
}

void TForm1::RemoveKeptFlight(int index) {
    if (index < 0 || index >= static_cast<int>(kept_.size())) return;
    kept_.erase(kept_.begin() + index);
    ShowKeptFlights();
}

void TForm1::ClearKeptFlights() {
    kept_.clear();
    ShowKeptFlights();
}

QString TForm1::DifferenceLabel(const TFlightInputs& kept, const TFlightInputs& current) const {
    const auto number = [this](double v) {
        return QString::fromStdString(FormatResultValue(v, decimalSeparator_));
    };
    QStringList parts;
    if (kept.twoStage != current.twoStage)
        parts << (kept.twoStage ? QStringLiteral("bi-étage") : QStringLiteral("un étage"));
    if (kept.motor1 != current.motor1) parts << QString::fromStdString(kept.motor1);
    if (kept.launchAngle != current.launchAngle) parts << number(kept.launchAngle) + u'°';
    if (kept.mass != current.mass) parts << number(kept.mass) + QStringLiteral(" kg");
    if (kept.railLength != current.railLength)
        parts << QStringLiteral("rampe ") + number(kept.railLength) + QStringLiteral(" m");
    if (kept.cx != current.cx) parts << QStringLiteral("Cx ") + number(kept.cx);
    if (kept.s != current.s) parts << QStringLiteral("S ") + number(kept.s) + QStringLiteral(" m²");
    if (kept.timeStep != current.timeStep)
        parts << QStringLiteral("pas ") + number(kept.timeStep) + QStringLiteral(" s");
    if (kept.twoStage) {
        if (kept.motor2 != current.motor2)
            parts << QString::fromStdString(kept.motor2) + QStringLiteral(" (étage 2)");
        if (kept.mass2 != current.mass2)
            parts << number(kept.mass2) + QStringLiteral(" kg (étage 2)");
        if (kept.cx2 != current.cx2) parts << QStringLiteral("Cx2 ") + number(kept.cx2);
        if (kept.s2 != current.s2)
            parts << QStringLiteral("S2 ") + number(kept.s2) + QStringLiteral(" m²");
        if (kept.ignitionDelay2 != current.ignitionDelay2)
            parts << QStringLiteral("délai ") + number(kept.ignitionDelay2) + QStringLiteral(" s");
    }
    if (parts.isEmpty()) return QStringLiteral("même réglage");
    return parts.join(QStringLiteral(", "));
}

QString TForm1::KeptDetails(const TKeptFlight& flight) const {
    return flight.label + u'\n' +
           QString::fromStdString(ResultsText(ResultTexts(flight.results, decimalSeparator_)))
               .trimmed();
}

void TForm1::ShowKeptFlights() {
    std::vector<TKeptLines> path, altitude;
    for (TKeptFlight& flight : kept_) {
        flight.label = DifferenceLabel(flight.inputs, lastInputs_ ? *lastInputs_ : flight.inputs);
        const QString details = KeptDetails(flight);
        path.push_back({{flight.series[0], flight.series[1]}, flight.tint, flight.label, details});
        altitude.push_back({{flight.series[2]}, flight.tint, flight.label, details});
    }
    Trajectoire->SetKeptFlights(std::move(path));
    Chart1->SetKeptFlights(std::move(altitude));
    UpdateKeepAction();
    ClearKeptAction->setEnabled(!kept_.empty());
}

void TForm1::UpdateKeepAction() {
    KeepAction->setEnabled(currentResults_ && static_cast<int>(kept_.size()) < kMaxKeptFlights);
}

void TForm1::Fail(const QString& text) {
    if (TApplication* app = TApplication::Instance())
        app->ShowFailure(text);
    else
        ExecErrorBox(QString(), text);
}

QString TForm1::AskSavePath(const QString& caption, const QString& name, const QString& filter) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileDialog::getSaveFileName(this, caption, QDir(folder).filePath(name), filter);
}

bool TForm1::WriteSafely(const QString& path, const QString& what,
                         const std::function<bool(QIODevice&)>& write) {
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else if (!write(file)) {
        reason = file.errorString();
        file.cancelWriting();
    } else if (!file.commit()) {
        reason = file.errorString();
    } else {
        return true;
    }
    Fail(QStringLiteral("Impossible d'enregistrer %1 dans le fichier « %2 » : %3.")
             .arg(what, QDir::toNativeSeparators(path),
                  reason.isEmpty() ? QStringLiteral("erreur d'écriture") : reason));
    return false;
}

namespace {

// A PNG is encoded in memory first and then written as plain bytes: the
// encoder gives up on a device that refuses a write by jumping out of its
// own frames, which would lose what they hold; the file's own write and
// commit report the failure instead.
bool WritePng(const QImage& image, QIODevice& device) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    return device.write(png) == png.size();
}

bool WriteText(const std::string& text, QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

}  // namespace

void TForm1::CopyChartImage(TChart* chart) {
    QGuiApplication::clipboard()->setImage(chart->RenderImage(chart->size()));
}

bool TForm1::SaveChartImage(TChart* chart, const QString& path, QSize size) {
    const bool svg =
        QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    return WriteSafely(path, QStringLiteral("l'image"), [&](QIODevice& device) {
        if (svg) return chart->RenderSvg(&device, size, chart->Title());
        return WritePng(chart->RenderImage(size), device);
    });
}

bool TForm1::ExportPoints(const QString& path) {
    std::vector<TFlightPoints> kept;
    for (const TKeptFlight& flight : kept_)
        kept.push_back({flight.series[0].get(), flight.series[1].get(), flight.series[2].get()});
    const std::string csv = PointsCsv({&Series1->Data(), &Series2->Data(), &Series3->Data()}, kept);
    return WriteSafely(path, QStringLiteral("les points"),
                       [&](QIODevice& device) { return WriteText(csv, device); });
}

bool TForm1::ExportResults(const QString& path) {
    std::string text;
    if (currentResults_) text = ResultsText(ResultTexts(*currentResults_, decimalSeparator_));
    for (const TKeptFlight& flight : kept_)
        text += "\nVol gardé : " + flight.label.toStdString() + '\n' +
                ResultsText(ResultTexts(flight.results, decimalSeparator_));
    return WriteSafely(path, QStringLiteral("les résultats"),
                       [&](QIODevice& device) { return WriteText(text, device); });
}

QImage TForm1::ReportImage() {
    const QFont font = centralWidget()->font();
    const QFontMetrics metrics(font);
    QStringList lines;
    const auto rows = ResultRows();
    const auto add = [&lines, &rows, this](const TFlightResults& results) {
        const TResultTexts texts = ResultTexts(results, decimalSeparator_);
        const auto values = InRowOrder(texts);
        for (std::size_t i = 0; i < rows.size(); ++i)
            lines << rows[i].first->text() + u' ' + QString::fromStdString(*values[i]);
    };
    if (currentResults_) add(*currentResults_);
    for (const TKeptFlight& flight : kept_) {
        lines << QString() << QStringLiteral("Vol gardé : ") + flight.label;
        add(flight.results);
    }
    int textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int gap = metrics.height();
    const QSize path = Trajectoire->size(), altitude = Chart1->size();
    const int textHeight = static_cast<int>(lines.size()) * metrics.height();
    const int top = std::max(path.height(), textHeight + gap);
    const QSize size(std::max(path.width() + gap + textWidth + gap, altitude.width()),
                     top + gap + altitude.height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, Trajectoire->RenderImage(path));
    painter.drawImage(0, top + gap, Chart1->RenderImage(altitude));
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = gap + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(path.width() + gap, y, line);
        y += metrics.height();
    }
    return image;
}

bool TForm1::SaveReport(const QString& path) {
    const QImage image = ReportImage();
    return WriteSafely(path, QStringLiteral("la planche"),
                       [&](QIODevice& device) { return WritePng(image, device); });
}
