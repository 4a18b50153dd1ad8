#pragma once

#include <array>
#include <utility>
// The main window: the launch set-up and the rocket's fields, the button that
// starts a run, the results panel, the two charts and the status line.

#include <QFont>
#include <QMainWindow>
#include <QString>
#include <string>

#include "flight.h"
#include "inputs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TChart;
class TLineSeries;

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls and series. The window owns them all (Qt parents).
    TChart* Trajectoire = nullptr;
    QLineEdit* TLongRampe = nullptr;
    QLineEdit* TAngleTir = nullptr;
    QLineEdit* TPoids = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Poids = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* TCx = nullptr;
    QPushButton* BMiseAFeu = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLineEdit* TPas = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* S = nullptr;
    QLineEdit* TS = nullptr;
    TLineSeries* Series1 = nullptr;
    QCheckBox* Ortho = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* LVMaxRampe = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* LAltitudeMax = nullptr;
    QLabel* LPortee = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* LVMax = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* LCulmination = nullptr;
    QCheckBox* Bietage = nullptr;
    QLabel* Label18 = nullptr;
    QLineEdit* TPoids2 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label25 = nullptr;
    QLineEdit* TCx2 = nullptr;
    QLabel* Label26 = nullptr;
    QLineEdit* TS2 = nullptr;
    QLabel* Label27 = nullptr;
    QLineEdit* TMiseAFeu2 = nullptr;
    QLabel* Label28 = nullptr;
    TLineSeries* Series2 = nullptr;
    QComboBox* Moteur1 = nullptr;
    QComboBox* Moteur2 = nullptr;
    TChart* Chart1 = nullptr;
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

  protected:
    void changeEvent(QEvent* event) override;

  private:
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
