#include "dispersion/summary.h"

std::vector<TResultKind> DispersionResults(bool twoStage) {
    std::vector<TResultKind> kinds{
        {"rail-exit-speed", "Vitesse en sortie de rampe (m/s)", &TFlightResults::railExitSpeed},
        {"apogee", "Altitude maximale (m)", &TFlightResults::maxAltitude1},
        {"range", "Portée (m)", &TFlightResults::maxRange1},
        {"max-speed", "Vitesse maximale (m/s)", &TFlightResults::maxSpeed1},
        {"apogee-time", "Culmination (s)", &TFlightResults::apogeeTime1},
    };
    if (twoStage) {
        kinds[1].label = "Altitude maximale, étage 1 (m)";
        kinds[2].label = "Portée, étage 1 (m)";
        kinds[3].label = "Vitesse maximale, étage 1 (m/s)";
        kinds[4].label = "Culmination, étage 1 (s)";
        kinds.push_back(
            {"apogee2", "Altitude maximale, étage 2 (m)", &TFlightResults::maxAltitude2});
        kinds.push_back({"range2", "Portée, étage 2 (m)", &TFlightResults::maxRange2});
        kinds.push_back(
            {"max-speed2", "Vitesse maximale, étage 2 (m/s)", &TFlightResults::maxSpeed2});
        kinds.push_back({"apogee-time2", "Culmination, étage 2 (s)", &TFlightResults::apogeeTime2});
    }
    return kinds;
}

std::optional<std::size_t> FindResult(std::string_view name, bool twoStage) {
    const auto kinds = DispersionResults(twoStage);
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].name == name) return i;
    return std::nullopt;
}

TDispersionSummary::TDispersionSummary(std::size_t variations, bool twoStage)
    : results_(DispersionResults(twoStage)),
      stats_(results_.size()),
      sensitivity_(variations, results_.size()),
      y_(results_.size()) {}

void TDispersionSummary::Add(const TVariantOutcome& outcome) {
    ++variants_;
    if (outcome.status == osImpossible) {
        ++impossible_[outcome.reason];
        return;
    }
    if (outcome.status == osFailed) {
        ++failed_[outcome.reason];
        return;
    }
    for (std::size_t r = 0; r < results_.size(); ++r) {
        y_[r] = outcome.results.*results_[r].value;
        stats_[r].moments.Add(y_[r]);
        stats_[r].quantiles.Add(y_[r]);
    }
    sensitivity_.Add(outcome.drawn, y_);
}

bool UntilMet(const TDispersionSummary& summary, std::span<const TUntil> rules) {
    if (rules.empty() || summary.Flown() < kUntilMinimum) return false;
    for (const TUntil& rule : rules)
        if (!(MeanHalfWidth95(summary.Stats()[rule.result].moments) < rule.halfWidth)) return false;
    return true;
}
