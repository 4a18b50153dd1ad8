#pragma once
// The result texts of a run, in the general number format with four
// significant digits.

#include <string>
#include <string_view>

#include "engine/flight.h"

// `value` with 4 significant digits, half away from zero, trailing zeros
// dropped; fixed notation from 0.0001 to 9999, scientific ("1,235E4")
// otherwise. `decimalSeparator` is the locale's.
std::string FormatResultValue(double value, std::string_view decimalSeparator);

// The texts of the results (kResults says which result goes to which),
// each in FormatResultValue's format with its unit; in a two-stage run
// stage 1's, " / ", stage 2's. The landing texts follow the five of the
// original window.
struct TResultTexts {
    std::string vMaxRampe;    // LVMaxRampe, km/h
    std::string altitudeMax;  // LAltitudeMax, m
    std::string portee;       // LPortee, m
    std::string vMax;         // LVMax, km/h
    std::string culmination;  // LCulmination, s
    std::string pointChute{};     // LPointChute, m
    std::string vitesseImpact{};  // LVitesseImpact, m/s
    std::string dureeVol{};       // LDureeVol, s
    std::string sansParachute{};  // LSansParachute, m; empty without a parachute
    // Across the launch plane, and on the map with the pad's position.
    std::string pointChuteLateral{};      // m
    std::string distanceChute{};          // LDistanceChute, m
    std::string capChute{};               // LCapChute, degrees from north
    std::string sansParachuteLateral{};   // m; empty without a parachute
    std::string sansParachuteDistance{};  // m; empty without a parachute
    std::string sansParachuteCap{};       // degrees; empty without a parachute
    std::string latitudeChute{};          // degrees, 7 decimals
    std::string longitudeChute{};         // degrees, 7 decimals
    // Where a checklist asks for it.
    std::string pousseePoids{};  // the lift-off thrust-to-weight ratio
};

// A latitude or longitude with 7 decimals (a centimetre), `decimalSeparator`
// the locale's.
std::string FormatCoordinate(double degrees, std::string_view decimalSeparator);

// A fitted drag coefficient as it is shown and typed back: six significant
// digits ("0,799986"), with `decimalSeparator`.
std::string FormatFittedCx(double cx, std::string_view decimalSeparator);

// The texts of the results of a run.
TResultTexts ResultTexts(const TFlightResults& results, std::string_view decimalSeparator);
