// The names and French texts of a run's events and warnings, one row each.

#include <bit>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/flight.h"

namespace {

struct TEventNames {
    TFlightEventKind kind;
    const char* name;   // stable, for --json and batch lines
    const char* label;  // for the charts
};

// Indexed by the event's kind.
constexpr TEventNames kEventNames[] = {
    {evRailExit, "rail-exit", "Rampe"},
    {evBurnOut, "burn-out", "Fin de poussée"},
    {evSeparation, "separation", "Séparation"},
    {evApogee, "apogee", "Culmination"},
    {evLanding, "landing", "Atterrissage"},
    {evParachute, "parachute", "Parachute"},
};

struct TWarningNames {
    TFlightWarning warning;
    const char* name;  // stable, for --json and batch lines
    const char* text;  // the French sentence
};

// Indexed by the warning's bit: row i is the warning 1 << i.
constexpr TWarningNames kWarningNames[] = {
    {fwNeverLeftRail, "never-left-rail",
     "La fusée n'a pas quitté la rampe : la vitesse donnée est la plus haute atteinte sur la "
     "rampe."},
    {fwMassNotPositive, "mass-not-positive",
     "La masse est devenue nulle ou négative pendant le vol."},
    {fwAboveDensityLimit, "above-20000-m",
     "Le vol dépasse 20 000 m, où la densité de l'air du modèle devient négative."},
    {fwFastParachuteLanding, "fast-parachute-landing",
     "Sous parachute, la vitesse à l'impact dépasse 15 m/s."},
};

constexpr bool EventRowsInOrder() {
    for (std::size_t i = 0; i < std::size(kEventNames); ++i)
        if (kEventNames[i].kind != i) return false;
    return std::size(kEventNames) == evParachute + 1;
}
static_assert(EventRowsInOrder(), "one row per event kind, in the enum's order");

constexpr bool WarningRowsInOrder() {
    if (std::size(kWarningNames) != std::size(kFlightWarnings)) return false;
    for (std::size_t i = 0; i < std::size(kWarningNames); ++i)
        if (kWarningNames[i].warning != (1u << i) || kFlightWarnings[i] != kWarningNames[i].warning)
            return false;
    return true;
}
static_assert(WarningRowsInOrder(), "one row per warning bit, in kFlightWarnings' order");

// The row of `kind`, or none for a value outside the enum.
const TEventNames* EventRow(TFlightEventKind kind) {
    return kind < std::size(kEventNames) ? &kEventNames[kind] : nullptr;
}

// The row of `warning`, or none unless it is one warning's bit.
const TWarningNames* WarningRow(TFlightWarning warning) {
    const unsigned bits = warning;
    if (!std::has_single_bit(bits)) return nullptr;
    const auto i = static_cast<std::size_t>(std::countr_zero(bits));
    return i < std::size(kWarningNames) ? &kWarningNames[i] : nullptr;
}

}  // namespace

std::string MathErrorText(std::string_view function, std::string_view kind) {
    std::string text(function);
    text += ": ";
    text += kind;
    text += " error";
    return text;
}

const char* EventName(TFlightEventKind kind) {
    const TEventNames* row = EventRow(kind);
    return row ? row->name : "";
}

std::string EventLabel(TFlightEventKind kind) {
    const TEventNames* row = EventRow(kind);
    return row ? row->label : std::string();
}

std::string WarningText(TFlightWarning warning) {
    const TWarningNames* row = WarningRow(warning);
    return row ? row->text : std::string();
}

const char* WarningName(TFlightWarning warning) {
    const TWarningNames* row = WarningRow(warning);
    return row ? row->name : "";
}
