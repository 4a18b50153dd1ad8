#pragma once
// The main window: the launch set-up and the rocket's fields, the button that
// starts a run, the results panel, the two charts and the status line.

#include <QFont>
#include <QMainWindow>
#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/designdocument.h"
#include "app/keptflights.h"
#include "engine/measured.h"
#include "design/design.h"
#include "dispersion/landing.h"
#include "engine/flight.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"
#include "results/flight.h"

namespace Ui {
class TForm1;
}
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class TChart;
class TLineSeries;
class TChartActions;
class TDispersionWindow;
class TFieldsPanel;
class TResultsPanel;
class TChecksPanel;
struct TChartBand;

// Every control of the generated form (Unit1.ui) keeps its name as its
// objectName, and Control() finds it; the form itself is private.
class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The control named `name` in the form description.
    template <typename T = QWidget>
    T* Control(const char* name) const {
        return findChild<T*>(QString::fromLatin1(name));
    }

    // The charts' series, views of the flight shown (Qt children of the
    // charts).
    TLineSeries* Series1 = nullptr;
    TLineSeries* Series2 = nullptr;
    TLineSeries* Series3 = nullptr;
    // The ground tracks of each stage on the Vue de dessus.
    TLineSeries* Track1 = nullptr;
    TLineSeries* Track2 = nullptr;

    // One run: the fields are read, the flight computed, the equal-axes
    // points added when Ortho is ticked, the results shown. An error that
    // stops it is shown in the error box.
    void BMiseAFeuClick();
    // The four stage-2 fields follow Bietage.
    void BietageClick();
    // The hint about the stage-2 ignition time replaces the welcome text.
    void TMiseAFeu2Change();

    // The five result labels, in row order, the landing rows beside them,
    // and the flight's warnings on the status line and over the results.
    void ShowResults(const TFlightResults& results);

    // The flight the charts show: the last run's, up to its fault if it
    // failed.
    const TFlight& CurrentFlight() const { return flight_; }

    // Keeps the flight on the charts (when there is a complete one and fewer
    // than kMaxKeptFlights are kept); removes one or all kept flights.
    void KeepFlight();
    void RemoveKeptFlight(int index);
    void ClearKeptFlights();
    const std::vector<TKeptFlight>& KeptFlights() const { return kept_.All(); }

    // The exports. Each writes through a temporary file renamed into place;
    // on failure a box says what went wrong, nothing is left behind and false
    // is returned. The image's kind follows the name: ".svg" for SVG, PNG
    // otherwise.
    void CopyChartImage(TChart* chart);
    bool SaveChartImage(TChart* chart, const QString& path, QSize size);
    bool ExportPoints(const QString& path);
    bool ExportResults(const QString& path);
    bool SaveReport(const QString& path);
    // Both charts and the results of the current and the kept flights.
    QImage ReportImage();

    // The window's actions, in its menu bar, some also in the charts' menus.
    QAction* NewAction = nullptr;
    QAction* OpenAction = nullptr;
    QMenu* RecentMenu = nullptr;
    QAction* SaveAction = nullptr;
    QAction* SaveAsAction = nullptr;
    QAction* QuitAction = nullptr;
    QAction* ImportMotorAction = nullptr;
    QAction* MotorListAction = nullptr;
    QAction* DispersionAction = nullptr;
    QAction* LiveAction = nullptr;
    QAction* ShortcutsAction = nullptr;
    QAction* AboutAction = nullptr;
    QAction* KeepAction = nullptr;
    QAction* ClearKeptAction = nullptr;
    QAction* ExportPointsAction = nullptr;
    QAction* ExportResultsAction = nullptr;
    QAction* SaveReportAction = nullptr;
    QAction* OpenMeasuredAction = nullptr;
    QAction* FitCxAction = nullptr;

    // A measured flight (an altimeter's log) on the altitude chart, beneath
    // the flight, as a kept flight is: its heights above its first sample
    // drawn from the rail's foot (1 m up, where the rocket starts), with its
    // comparison with the current flight as the legend entry's tooltip.
    // Refused with a box naming the file, the line and the column.
    bool OpenMeasuredFlight(const QString& path);
    // Stage 1's Cx fitted to the measured flight, the other fields as they
    // are, put into the Cx field and flown; false (with a box) when the
    // fields do not fly or there is no measured flight.
    bool FitMeasuredCx();
    bool HasMeasuredFlight() const { return measured_.has_value(); }
    // The comparison with the current flight, as the legend's tooltip and
    // the status line show it; empty without a measured or a current flight.
    QString MeasuredComparisonText() const;

    // The decimal separator fields are read and results written with.
    const std::string& DecimalSeparator() const { return decimalSeparator_; }

    // Design-screen pixels to this screen's: the window font's text height
    // over 16.
    double Scale() const { return scale_; }

    // The motors the boxes list and a run flies: the catalogue's, then those
    // of the motor folder read at start-up, then those imported since.
    const TMotorSet& Motors() const { return motors_; }

    // The context menu of a motor box's text: the standard one, then
    // "Importer un moteur…". The caller owns it.
    QMenu* CreateMotorBoxMenu(QComboBox* box);
    // Asks for a .eng file, checks it, copies it into the motor folder and
    // lists its motors; what could not be read is said in one box.
    void ImportMotorClick();
    // Asks for the file to import: its path, or an empty text when the
    // user gives up. Tests replace the file dialog.
    using TMotorFileChooser = std::function<QString(QWidget* parent)>;
    void SetMotorFileChooser(TMotorFileChooser chooser);
    // The motors of the motor folder that could not be read, at start-up
    // and in the files imported since, each with its French reason.
    const std::vector<TEngProblem>& SkippedMotors() const { return skippedMotors_; }
    // "Liste des moteurs…": the motor browser (app/motorbrowser.h), made at
    // the first call, non-modal, listing the motors as they are now.
    void MotorListClick();

    // "Calcul en direct": while it is ticked, every edit that leaves the
    // fields readable flies the flight again at once (edits made while a
    // flight is flown are taken together), a refused text is marked on its
    // field and named on the status line instead of in a box, the last good
    // flight staying on screen, and the mouse wheel over a numeric field
    // steps its value by one unit of its last digit (ten with Shift).
    bool LiveMode() const;

    // "Profil de vent…": the dialog of the wind by altitude that every run
    // flies (its levels replace Vent and Vent latéral), kept in the design.
    void WindProfileClick();
    const std::vector<TProfileLevel>& WindProfile() const;
    // Sets the profile flown from now on (none for an empty one) and marks
    // the design modified when it changes.
    void SetWindProfile(std::vector<TProfileLevel> levels);
    QAction* WindProfileAction = nullptr;

    // "Terrain…": the field the dispersion window's landings are judged
    // against (a radius, or an area file, and keep-out files), kept in the
    // design; a change is an edit of the flight.
    void FieldClick();
    const TFieldChoice& LandingField() const;
    void SetLandingField(TFieldChoice field);
    // The field read as a run reads it, with the pad's position of `inputs`;
    // throws EAreaRefused naming the file.
    TLandingField ReadLandingFieldOf(const TFieldChoice& field, const TFlightInputs& inputs) const;
    QAction* FieldAction = nullptr;
    // The landing zone of the dispersion window's last run, while the
    // fields and the flight on the charts are those it flew: the map files
    // of Fichier › Trace et cartes show it. Any edit drops it.
    std::optional<TLandingZone> DispersionZone() const;

    // "Règles de sécurité…": the rules the Contrôles panel beside the
    // results checks every flight by (Règles générales, or a club's file,
    // and a ceiling), kept in the design; with a field ("Terrain…"), the
    // landings inside it too.
    void RulesClick();
    const TRulesChoice& SafetyRules() const;
    void SetSafetyRules(TRulesChoice rules);
    QAction* RulesAction = nullptr;
    // The Contrôles panel's lines: (rule, value, threshold, mark) each.
    std::vector<std::array<QString, 4>> CheckLines() const;
    // The rule set's name, or why it does not read.
    QString CheckRulesName() const;

    // "Dispersion…" (Ctrl+Shift+D): the dispersion window, made at the first
    // click, non-modal, flying variants of the flight the fields give.
    void DispersionClick();
    TDispersionWindow* DispersionWindow() const { return dispersion_; }

    // The rocket as a file (a ".volute" design): "Nouveau" sets the
    // fields back to their first texts, "Ouvrir" fills them from a file and
    // flies it (a file that does not read, or whose fields or motors do not,
    // is refused in a box and the window stays as it was), "Enregistrer"
    // writes them, with the file motors they name, through a temporary file.
    // What would lose unsaved changes asks first; each returns false when
    // nothing was done.
    bool NewDesign();
    bool OpenDesign(const QString& path);
    bool SaveDesign();
    bool SaveDesignAs();
    bool SaveDesignTo(const QString& path);
    TDesign CurrentDesign() const;
    const QString& DesignPath() const;
    bool DesignModified() const;
    // The files opened or saved last, the latest first.
    QStringList RecentFiles() const;
    // Asks the user a question with `buttons`; tests answer it themselves.
    using TQuestion = TDesignDocument::TQuestion;
    void SetQuestion(TQuestion ask);
    // Checks a .eng file and copies it into the motor folder, listing its
    // motors; what could not be read is said in one box.
    bool ImportMotorFile(const QString& path);

    // The keys of every action, as "Aide › Raccourcis clavier" lists them:
    // (keys, menu path).
    std::vector<std::pair<QString, QString>> ShortcutList() const;
    void ShowShortcuts();
    void ShowAbout();
    // What the last dispersion run found, on the charts beneath the flight:
    // the band of altitudes on the altitude chart and the landing intervals
    // on the ground line of the flight path, the field and where 95 % of the
    // flights land on the Vue de dessus. Shown only while the fields are
    // those the run flew (the flight flown again if the charts showed
    // another); any edit takes them away, as the dispersion window's
    // "Effacer des graphiques" does.
    void ShowDispersionBands(const TChartBand& altitude, const TChartBand& ground,
                             const TChartBand& zone);
    void ClearDispersionBands();
    bool DispersionBandsShown() const;

  protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // The generated form (ui_Unit1.h, included by the .cpp files only): set
    // up before the members that use its controls, gone after them.
    struct TGeneratedForm;
    std::unique_ptr<TGeneratedForm> form_;
    Ui::TForm1& ui;
    // The fields, the results panel and the design document.
    std::unique_ptr<TFieldsPanel> fields_;
    std::unique_ptr<TResultsPanel> results_;
    std::unique_ptr<TDesignDocument> document_;
    std::unique_ptr<TChecksPanel> checks_;
    // The rule set made again from the design's choice and field, and the
    // current flight checked by it.
    void RulesChanged();
    void ShowChecks();
    // The field as last read for the checks, with what it was read from:
    // live mode does not read an area file again for each flight.
    struct TCheckedField {
        TFieldChoice choice;
        std::optional<std::array<double, 3>> pad;
        std::optional<TLandingField> field;  // none when it did not read
    };
    std::optional<TCheckedField> checkedField_;

    // The fields read into a run's inputs, flown with the window's motors
    // (a design's carried motors first); throws the first refusal.
    TFlightInputs ReadInputs() const;
    void ReadDecimalSeparator();
    void ShowDefaults();
    // The run BMiseAFeuClick starts; raises what stops it.
    void Run();
    // Live mode and the edits: the wiring of every field and check box, the
    // run an edit asks for (once the events queued before it are handled)
    // and the run itself.
    void SetUpLiveMode();
    void AskLiveRun();
    void LiveRun();
    void SetUpMenuBar();
    // The Vue de dessus: its series, equal axes and read-out.
    void SetUpTopView();
    // The wind profile's dialog, its note beside "Vent", and the profile
    // the design gives when it is opened.
    void SetUpWindProfile();
    void ShowWindProfileNote();
    // The design document and the menu's actions on it.
    void SetUpDesignFiles();
    // Copies a .eng text into the motor folder under `fileName` (or the
    // first free name after it) and lists its motors.
    bool ImportMotorBytes(const QString& fileName, const QByteArray& bytes);
    void PlaceControls();
    // A result text longer than the window widens it.
    void KeepInView(const QLabel* label);

    // The motor folder's motors into the set and the boxes; the files skipped
    // are said in one box once the window is up.
    void ReadMotorFolder();
    // Motors added to the set and listed in both boxes.
    void AddMotors(std::vector<TEngMotor> motors);
    void ConnectMotorBoxMenus();

    // The current and kept flights to the charts, with the events of the
    // current one as marks.
    void ShowFlights();
    QString KeptDetails(const TKeptFlight& flight) const;
    // "Garder ce vol" is offered while there is a complete flight on the
    // charts and room among the kept ones.
    void UpdateKeepAction();

    TMotorSet motors_;
    TMotorFileChooser chooseMotorFile_;
    std::vector<TEngProblem> skippedMotors_;
    TChartActions* actions_ = nullptr;

    TDispersionWindow* dispersion_ = nullptr;
    // An edit of the fields or check boxes that changes the flight: counted,
    // since the dispersion's bands belong to the fields as they were when
    // its run started and the charts' flight to the fields it was flown
    // from; it marks the design modified and asks live mode for a run.
    void FieldsEdited();
    std::uint64_t edits_ = 0;
    std::uint64_t dispersionEdits_ = 0;
    std::optional<std::uint64_t> flownEdits_;

    TFlight flight_;
    // Live mode flies into this one, and swaps it in when the flight is good.
    TFlight liveFlight_;
    bool liveRunAsked_ = false;
    // The status line's text for the last refused live edit, and what it
    // showed before.
    QString liveError_;
    QString statusBeforeLiveError_;
    TKeptFlights kept_;
    struct TMeasuredFlight {
        QString name;  // the file's
        std::vector<TLogSample> samples;
        std::shared_ptr<TSeriesData> series;
    };
    std::optional<TMeasuredFlight> measured_;
    // The measured flight's lines and legend entry, after the kept flights'.
    void AddMeasuredLines(std::vector<TKeptLines>& lines) const;
    // The inputs of the last complete flight: the kept flights' labels say
    // how they differ from it, and a kept flight takes them.
    std::optional<TFlightInputs> lastInputs_;
    std::string decimalSeparator_;
    double scale_ = 1.0;
};

// The window font: a plain sans-serif, its characters 13 pixels high.
QFont WindowFont();

// "À propos de Volute": the program, its version and what it does.
QString AboutText();

// The status line's texts.
inline const QString kWelcomeText = QStringLiteral(
    "Bienvenue sur le logiciel Volute d'Ilvarine. Ce logiciel est une version de test.");
inline const QString kIgnitionHintText =
    QStringLiteral("Temps de mise à feu après la fin du temps de poussée du premier étage");
inline const QString kChartMenuHintText = QStringLiteral(
    "Clic droit sur un graphique : copier, enregistrer, exporter, garder ce vol pour comparer");
