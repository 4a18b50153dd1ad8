#pragma once
// The flights kept for comparison: at most eight, each a copy of its flight
// with the inputs it flew, a tint of its own and the label of what sets it
// apart from the last complete flight.

#include <QColor>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "charts/chart.h"
#include "engine/flight.h"
#include "results/flight.h"

struct TKeptFlight {
    std::shared_ptr<const TFlight> flight;  // complete: its results are there
    QColor tint;
    QString label;  // what differs from the last complete flight

    const TFlightResults& Results() const { return *flight->results; }
};

// At most this many flights are kept.
inline constexpr int kMaxKeptFlights = 8;

// What distinguishes a flight from another, for the legend ("Koudou, 80°,
// 9,58 kg"), walked from the field table: the stage-1 fields then, for a
// two-stage flight, the stage-2 ones, each stage's motor first, then the
// values its unit names, then the named ones, then the wind profile when it
// differs ("profil de vent à 3 niveaux", "sans profil de vent"); "même
// réglage" when nothing differs.
QString DifferenceLabel(const TFlightInputs& kept, const TFlightInputs& current,
                        std::string_view decimalSeparator);

class TKeptFlights {
  public:
    bool Full() const { return static_cast<int>(kept_.size()) >= kMaxKeptFlights; }
    bool Empty() const { return kept_.empty(); }
    const std::vector<TKeptFlight>& All() const { return kept_; }

    // A copy of `flight`, which must be complete, in the first tint no kept
    // flight wears; nothing when Full().
    void Keep(const TFlight& flight);
    void Remove(int index);
    void Clear() { kept_.clear(); }
    // The labels said anew against `current`.
    void Relabel(const TFlightInputs& current, std::string_view decimalSeparator);

    // The kept flights as a chart showing the series `ids` draws them, with
    // `details(flight)` as the legend entry's tooltip.
    std::vector<TKeptLines> Lines(std::initializer_list<TSeriesId> ids,
                                  const std::function<QString(const TKeptFlight&)>& details) const;

  private:
    std::vector<TKeptFlight> kept_;
};
