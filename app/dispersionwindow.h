#pragma once
// The "Dispersion" window: how sure is the flight? It flies variants of the
// main window's flight, each input drawn within the tolerance typed beside
// it, on every core, and shows the summary volute-sim --dispersion gives as
// the flights come in. Its exports are volute-sim's bytes.

#include <QDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dispersion/runner.h"
#include "dispersion/summary.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

class TDispersionWindow : public QDialog {
    Q_OBJECT
  public:
    // The inputs of the flight to vary, read from the main window when a run
    // starts; throws what reading them throws.
    using TInputsSource = std::function<TFlightInputs()>;
    TDispersionWindow(QWidget* parent, TInputsSource inputs, std::string decimalSeparator);
    // Stops the run and waits for its threads.
    ~TDispersionWindow() override;

    // "Lancer": reads the tolerances and the main window's inputs and flies
    // the variants on worker threads; false, with a box, when a text does not
    // read. "Arrêter": stops after the flights under way, keeping what was
    // flown.
    bool Start();
    void Stop();
    bool Running() const;

    // The summary as shown, as JSON, and the samples file, of what has been
    // flown so far: volute-sim's bytes for the same inputs and options.
    QString SummaryText() const;
    std::string SummaryJson() const;
    std::string SamplesCsv() const;

    // Each writes through a temporary file renamed into place; on failure a
    // box says why.
    bool ExportSummary(const QString& path);
    bool ExportSamples(const QString& path);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct TRun;
    void Refresh();
    void Finish();

    TInputsSource inputs_;
    std::string decimalSeparator_;
    // One tolerance a decimal field, then the thrust factor's.
    std::vector<QLineEdit*> tolerances_;
    std::vector<std::string> names_;
    std::vector<QString> captions_;
    std::vector<double TFlightInputs::*> members_;
    QSpinBox* count_ = nullptr;
    QSpinBox* seed_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* rate_ = nullptr;
    QPlainTextEdit* summary_ = nullptr;
    QTimer* refresh_ = nullptr;

    std::unique_ptr<TRun> run_;
    std::thread worker_;
};
