// A measured flight in the window: the altimeter's log on the altitude
// chart beneath the flight, its comparison with the flight, and Ajuster Cx.

#include <QFileInfo>
#include <QLineEdit>
#include <QStatusBar>
#include <algorithm>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/fieldspanel.h"
#include "inputs/fields.h"
#include "inputs/flightlog.h"
#include "results/format.h"
#include "ui_Unit1.h"

namespace {

// Dark grey, beneath every tint of the kept flights.
const QColor kMeasuredTint(96, 96, 96);

// The comparison as the window says it, numbers in the results' format.
QString ComparisonText(const TLogComparison& c, const std::string& separator) {
    const auto v = [&](double value) {
        return QString::fromStdString(FormatResultValue(value, separator));
    };
    return QStringLiteral(
               "Apogée mesurée %1 m à %2 s, calculée %3 m à %4 s ; écart %5 m "
               "(%6 %), %7 s ; écart quadratique moyen en montée %8 m")
        .arg(v(c.measuredApogee), v(c.measuredApogeeTime), v(c.computedApogee),
             v(c.computedApogeeTime), v(c.apogeeDifference), v(c.apogeePercent),
             v(c.apogeeTimeDifference), v(c.ascentRms));
}

}  // namespace

bool TForm1::OpenMeasuredFlight(const QString& path) {
    std::vector<TLogSample> samples;
    try {
        samples = ReadFlightLogFile(path.toStdString());
    } catch (const ELogRefused& e) {
        ShowFailureBox(QString::fromStdString(e.what()));
        return false;
    }
    auto series = std::make_shared<TSeriesData>();
    // Drawn from where the rocket starts, so that a log that agrees with
    // the flight lies on it.
    for (const TLogSample& s : samples)
        series->AddPoint(s.t, s.height + kStartAltitude, pkAltitude);
    measured_ = TMeasuredFlight{QFileInfo(path).fileName(), std::move(samples), std::move(series)};
    ShowFlights();
    const QString comparison = MeasuredComparisonText();
    if (!comparison.isEmpty()) ui.StatusBar1->showMessage(comparison);
    return true;
}

QString TForm1::MeasuredComparisonText() const {
    if (!measured_ || !flight_.results) return {};
    // The flight's own steps, as the run told them.
    TLogComparer comparer(measured_->samples);
    std::int64_t step = 0;
    for (const TSeriesPoint& p : flight_.series3.Points())
        comparer.OnPoint(TFlightPoint{1, ++step, p.x, 0.0, p.y, fpCoast});
    return ComparisonText(comparer.Comparison(), decimalSeparator_);
}

void TForm1::AddMeasuredLines(std::vector<TKeptLines>& lines) const {
    if (!measured_) return;
    QString details = QStringLiteral("%1 mesures").arg(measured_->samples.size());
    if (const QString comparison = MeasuredComparisonText(); !comparison.isEmpty())
        details += u'\n' + comparison;
    lines.push_back(TKeptLines{{measured_->series},
                               kMeasuredTint,
                               QStringLiteral("Vol mesuré : ") + measured_->name,
                               details});
}

bool TForm1::FitMeasuredCx() {
    if (!measured_) return false;
    TCxFit fit;
    try {
        fit = FitCx(ReadInputs(), measured_->samples);
    } catch (const std::exception& e) {
        ShowErrorBox(e);
        return false;
    }
    const std::string text = FormatFittedCx(fit.cx, decimalSeparator_);
    const auto cx = std::find_if(kFields.begin(), kFields.end(),
                                 [](const TField& f) { return f.number == &TFlightInputs::cx; });
    if (auto* edit = qobject_cast<QLineEdit*>(fields_->Control(*cx))) {
        edit->setText(QString::fromStdString(text));
        // The narrow field shows the value's first digits, not its last.
        edit->setCursorPosition(0);
    }
    document_->SetModified(true);
    BMiseAFeuClick();
    ui.StatusBar1->showMessage(
        QStringLiteral("Cx ajusté : %1 ; ").arg(QString::fromStdString(text)) +
        ComparisonText(fit.comparison, decimalSeparator_));
    return true;
}
