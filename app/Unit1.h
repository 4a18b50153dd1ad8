#pragma once
// The main window: the launch set-up and the rocket's fields, the button that
// starts a run, the results panel, the two charts and the status line.

#include <QFont>
#include <QMainWindow>
#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "engine/flight.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"
#include "ui_Unit1.h"

class QComboBox;
class QMenu;
class TLineSeries;

// The controls keep their names (for the tests and assistive technologies):
// the generated class is inherited publicly, as Qt's Designer examples do.
class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls are the generated class's members, named as in the form
    // description; the series are added to the charts here. The window owns
    // them all (Qt parents).
    TLineSeries* Series1 = nullptr;
    TLineSeries* Series2 = nullptr;
    TLineSeries* Series3 = nullptr;

    // One run: the fields are read, the flight computed into the series, the
    // equal-axes points added when Ortho is ticked, the results shown. An
    // error that stops it is shown in the error box.
    void BMiseAFeuClick();
    // The two-stage flag follows Bietage; the four stage-2 fields with it.
    void BietageClick();
    // The hint about the stage-2 ignition time replaces the welcome text.
    void TMiseAFeu2Change();

    // The five result labels, in row order.
    void ShowResults(const TFlightResults& results);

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

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // The control that holds a field's text: a line edit or a motor box.
    QWidget* FieldControl(const TField& field) const;
    TFieldTexts FieldTexts() const;
    void ReadDecimalSeparator();
    void ShowDefaults();
    // The run BMiseAFeuClick starts; raises what stops it.
    void Run();
    void PlaceControls();
    static void FitToText(QLabel* label);
    // The five rows of the results panel: caption, result text.
    std::array<std::pair<QLabel*, QLabel*>, 5> ResultRows() const;
    void KeepInView(const QLabel* label);

    // The motor folder's motors into the set and the boxes; the files skipped
    // are said in one box once the window is up.
    void ReadMotorFolder();
    // The set's motors from position `from` on, added to both boxes.
    void ListMotorsFrom(std::size_t from);
    void ConnectMotorBoxMenus();

    TMotorSet motors_;
    TMotorFileChooser chooseMotorFile_;
    bool twoStage_ = false;
    std::string decimalSeparator_;
    double scale_ = 1.0;
};

// The window font: a plain sans-serif, its characters 13 pixels high.
QFont WindowFont();

// The status line's texts.
inline const QString kWelcomeText = QStringLiteral(
    "Bienvenue sur le logiciel Volute d'Ilvarine. Ce logiciel est une version de test.");
inline const QString kIgnitionHintText =
    QStringLiteral("Temps de mise à feu après la fin du temps de poussée du premier étage");
