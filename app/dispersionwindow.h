#pragma once
// The "Dispersion" window: how sure is the flight? It flies variants of the
// main window's flight, each input drawn within the tolerance typed beside
// it, on every core, until an optional stopping rule is met, and shows the
// summary and the picture volute-sim --dispersion gives as the flights come
// in, and where the flights land. Its exports are volute-sim's bytes. Once a
// run ends, what it found is handed to the main window's charts: the band of
// altitudes and where the stages land.

#include <QDialog>
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "charts/bands.h"
#include "dispersion/runner.h"
#include "dispersion/summary.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;

class TDispersionWindow : public QDialog {
    Q_OBJECT
  public:
    // The inputs of the flight to vary, read from the main window when a run
    // starts; throws what reading them throws.
    using TInputsSource = std::function<TFlightInputs()>;
    TDispersionWindow(QWidget* parent, TInputsSource inputs, std::string decimalSeparator);
    // The field a run's landings are judged against, read when it starts
    // with the nominal flight's inputs; throws its refusal. None: no field.
    using TFieldSource = std::function<TLandingField(const TFlightInputs&)>;
    void SetFieldSource(TFieldSource field) { field_ = std::move(field); }
    // The checklist each flight of the next runs is judged by (its field
    // rule added when the run has a field); its shares end the summary.
    // None: no checklist, the summary as volute-sim's without --check.
    void SetRules(std::optional<TRuleSet> rules) { rules_ = std::move(rules); }
    // The landing zone of the last run, once it has ended with flights
    // flown.
    std::optional<TLandingZone> LastZone() const;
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
    // The picture of what has been flown so far, as volute-sim --plot draws
    // it; a null image before the first run.
    QImage Picture() const;
    // The Zone de chute of what has been flown so far, as volute-sim
    // --zone-plot draws it; a null image before the first run.
    QImage ZonePicture() const;

    // Each writes through a temporary file renamed into place; on failure a
    // box says why. The picture is SVG for a name ending in ".svg", PNG
    // otherwise.
    bool ExportSummary(const QString& path);
    bool ExportSamples(const QString& path);
    bool ExportPicture(const QString& path);
    bool ExportZonePicture(const QString& path);

    // However the window goes (its close button, Escape, reject, hide), the
    // run stops as Arrêter stops it.
    void setVisible(bool visible) override;

  signals:
    // A run ended and its bands are known: the altitudes of 5 % to 95 % of
    // the flights at each time, and where 5 % to 95 % (and 99 %) of each
    // stage land, and on a map (east, north) the field and where 95 % of
    // each stage land (empty without a landing point). The altitude band
    // comes from the first flights of the run (at most kBandVariants), flown
    // again once it has ended.
    void BandsReady(const TChartBand& altitude, const TChartBand& ground, const TChartBand& zone);
    // "Effacer des graphiques": the bands are to go.
    void BandsCleared();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct TRun;
    void Refresh();
    void Finish();
    void ShowPicture();
    // The band thread of the run that ended, drawing its altitude band.
    void StartBand();
    void StopBand();

    TInputsSource inputs_;
    TFieldSource field_;
    std::optional<TRuleSet> rules_;
    std::string decimalSeparator_;
    // One tolerance a decimal field, then the thrust factor's.
    std::vector<QLineEdit*> tolerances_;
    std::vector<std::string> names_;
    std::vector<QString> captions_;
    std::vector<double TFlightInputs::*> members_;
    QSpinBox* count_ = nullptr;
    QSpinBox* seed_ = nullptr;
    QLineEdit* until_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* rate_ = nullptr;
    QPlainTextEdit* summary_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* zonePicture_ = nullptr;
    QScrollArea* zoneScroll_ = nullptr;
    QTimer* refresh_ = nullptr;
    int refreshes_ = 0;

    std::unique_ptr<TRun> run_;
    std::thread worker_;
    std::atomic<bool> cancelBand_{false};
    std::thread band_;
};
