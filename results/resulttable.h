#pragma once
// The results of a run, described once: everything that lists them (a
// flight's JSON and its texts, the printed results, the window's results
// panel, the dispersion's results, sample columns, --until and --exceed)
// walks kResults.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/flight.h"
#include "results/format.h"

// How a result's value is written: as it is kept (SI), a speed in km/h, or
// a place's latitude or longitude (FormatCoordinate).
enum TResultFormat : std::uint8_t { rfSi, rfKmh, rfCoordinate };

// When a result is reported: always; with a wind or a parachute (where the
// stages land); with a parachute (where they would land without it); with
// an input of the third dimension (where across the plane, how far and
// which way they land, and without their parachute); with the pad's
// position (where on the map); where a safety checklist asks for it (a
// figure the flight's other lists leave out).
enum TResultShown : std::uint8_t {
    rsAlways,
    rsLanding,
    rsBallistic,
    rsGround,
    rsGroundBallistic,
    rsMap,
    rsCheck
};

struct TResultRow {
    double TFlightResults::*value;
    std::string_view json;  // its key among a flight's JSON "results"
    std::string_view name;  // the dispersion's name (--until, --exceed, sample columns)
    // The text it is written into, in FormatResultValue's four digits and
    // its unit; a stage-2 result follows stage 1's in the same text, after
    // " / ", in a two-stage run.
    std::string TResultTexts::*text;
    // The dispersion's label, one-stage (French, with the unit); in a
    // two-stage run a result that has one for each stage says which.
    std::string_view label;
    std::string_view unit;  // the unit it is read in
    int stage = 1;
    TResultFormat format = rfSi;
    TResultShown shown = rsAlways;
    // A distance along the ground: the dispersion draws its 1σ, 2σ, 3σ bands.
    bool bands = false;
    // A bearing: its mean and spread are not those of the directions, so a
    // dispersion does not report it.
    bool circular = false;
    // For a flight that had no parachute to fail: what the result is then
    // (a ballistic landing point is the landing point itself).
    double TFlightResults::*withoutParachute = nullptr;
    // Stage 1's row of the panel (a stage-2 result shares it): the key of
    // the text in a flight's JSON "texts", which is also the window's value
    // label; the window's caption label and its caption, which also opens
    // the printed line; the blanks the value label shows before a first run.
    std::string_view textKey = {};
    std::string_view captionControl = {};
    std::string_view caption = {};
    int blanks = 0;
    // A row of the panel and of the printed results (stage 1's; a stage-2
    // result is in its text); the results across the plane other than the
    // distance, the bearing and the place on the map are reported in the
    // JSON, the samples and the dispersion only.
    bool panel = true;
};

// The results in the order every list of them keeps: the results of the
// original window, stage 1's then stage 2's, then where each stage lands.
// A result is added at the end of its group; a list never reorders them.
inline constexpr std::array<TResultRow, 34> kResults{{
    {.value = &TFlightResults::railExitSpeed, .json = "railExitSpeed", .name = "rail-exit-speed",
     .text = &TResultTexts::vMaxRampe, .label = "Vitesse en sortie de rampe (km/h)",
     .unit = "km/h", .format = rfKmh, .textKey = "LVMaxRampe", .captionControl = "Label13",
     .caption = "Vitesse en sortie de rampe :", .blanks = 5},
    {.value = &TFlightResults::maxAltitude1, .json = "maxAltitude1", .name = "apogee",
     .text = &TResultTexts::altitudeMax, .label = "Altitude maximale (m)", .unit = "m",
     .textKey = "LAltitudeMax", .captionControl = "Label14",
     .caption = "Altitude maximale atteinte :", .blanks = 6},
    {.value = &TFlightResults::maxRange1, .json = "maxRange1", .name = "range",
     .text = &TResultTexts::portee, .label = "Portée (m)", .unit = "m", .bands = true,
     .textKey = "LPortee", .captionControl = "Label15", .caption = "Portée Balistique :",
     .blanks = 7},
    {.value = &TFlightResults::maxSpeed1, .json = "maxSpeed1", .name = "max-speed",
     .text = &TResultTexts::vMax, .label = "Vitesse maximale (km/h)", .unit = "km/h",
     .format = rfKmh, .textKey = "LVMax", .captionControl = "Label16",
     .caption = "Vitesse maximale atteinte :", .blanks = 8},
    {.value = &TFlightResults::apogeeTime1, .json = "apogeeTime1", .name = "apogee-time",
     .text = &TResultTexts::culmination, .label = "Culmination (s)", .unit = "s",
     .textKey = "LCulmination", .captionControl = "Label17", .caption = "Culmination :",
     .blanks = 7},
    {.value = &TFlightResults::maxAltitude2, .json = "maxAltitude2", .name = "apogee2",
     .text = &TResultTexts::altitudeMax, .label = "Altitude maximale (m)", .unit = "m",
     .stage = 2},
    {.value = &TFlightResults::maxRange2, .json = "maxRange2", .name = "range2",
     .text = &TResultTexts::portee, .label = "Portée (m)", .unit = "m", .stage = 2, .bands = true},
    {.value = &TFlightResults::maxSpeed2, .json = "maxSpeed2", .name = "max-speed2",
     .text = &TResultTexts::vMax, .label = "Vitesse maximale (km/h)", .unit = "km/h", .stage = 2,
     .format = rfKmh},
    {.value = &TFlightResults::apogeeTime2, .json = "apogeeTime2", .name = "apogee-time2",
     .text = &TResultTexts::culmination, .label = "Culmination (s)", .unit = "s", .stage = 2},
    {.value = &TFlightResults::landingX1, .json = "landingX1", .name = "landing-x",
     .text = &TResultTexts::pointChute, .label = "Point de chute (m)", .unit = "m",
     .shown = rsLanding, .bands = true, .textKey = "LPointChute", .captionControl = "Label29",
     .caption = "Point de chute :", .blanks = 6},
    // Read in m/s, as the window's Vitesse à l'impact.
    {.value = &TFlightResults::landingSpeed1, .json = "landingSpeed1", .name = "landing-speed",
     .text = &TResultTexts::vitesseImpact, .label = "Vitesse à l'impact (m/s)", .unit = "m/s",
     .shown = rsLanding, .textKey = "LVitesseImpact", .captionControl = "Label30",
     .caption = "Vitesse à l'impact :", .blanks = 6},
    {.value = &TFlightResults::flightTime1, .json = "flightTime1", .name = "flight-time",
     .text = &TResultTexts::dureeVol, .label = "Durée du vol (s)", .unit = "s",
     .shown = rsLanding, .textKey = "LDureeVol", .captionControl = "Label31",
     .caption = "Durée du vol :", .blanks = 6},
    {.value = &TFlightResults::ballisticLandingX1, .json = "ballisticLandingX1",
     .name = "ballistic-landing-x", .text = &TResultTexts::sansParachute,
     .label = "Sans parachute (m)", .unit = "m", .shown = rsBallistic, .bands = true,
     .withoutParachute = &TFlightResults::landingX1, .textKey = "LSansParachute",
     .captionControl = "Label32", .caption = "Sans parachute :", .blanks = 6},
    // Across the launch plane, with an input of the third dimension: y, the
    // distance from the pad and the bearing of stage 1's landing point, with
    // its parachute and without; then where it is on the map.
    {.value = &TFlightResults::landingY1, .json = "landingY1", .name = "landing-y",
     .text = &TResultTexts::pointChuteLateral, .label = "Point de chute latéral (m)", .unit = "m",
     .shown = rsGround, .bands = true, .panel = false},
    {.value = &TFlightResults::landingDistance1, .json = "landingDistance1",
     .name = "landing-distance", .text = &TResultTexts::distanceChute,
     .label = "Distance de chute (m)", .unit = "m", .shown = rsGround,
     .textKey = "LDistanceChute", .captionControl = "Label53",
     .caption = "Distance de chute :", .blanks = 6},
    {.value = &TFlightResults::landingBearing1, .json = "landingBearing1",
     .name = "landing-bearing", .text = &TResultTexts::capChute, .label = "Cap de chute (°)",
     .unit = "°", .shown = rsGround, .circular = true, .textKey = "LCapChute", .captionControl = "Label54",
     .caption = "Cap de chute :", .blanks = 6},
    {.value = &TFlightResults::ballisticLandingY1, .json = "ballisticLandingY1",
     .name = "ballistic-landing-y", .text = &TResultTexts::sansParachuteLateral,
     .label = "Sans parachute, latéral (m)", .unit = "m", .shown = rsGroundBallistic,
     .bands = true, .withoutParachute = &TFlightResults::landingY1, .panel = false},
    {.value = &TFlightResults::ballisticLandingDistance1, .json = "ballisticLandingDistance1",
     .name = "ballistic-landing-distance", .text = &TResultTexts::sansParachuteDistance,
     .label = "Distance sans parachute (m)", .unit = "m", .shown = rsGroundBallistic,
     .withoutParachute = &TFlightResults::landingDistance1, .panel = false},
    {.value = &TFlightResults::ballisticLandingBearing1, .json = "ballisticLandingBearing1",
     .name = "ballistic-landing-bearing", .text = &TResultTexts::sansParachuteCap,
     .label = "Cap sans parachute (°)", .unit = "°", .shown = rsGroundBallistic,
     .circular = true, .withoutParachute = &TFlightResults::landingBearing1, .panel = false},
    {.value = &TFlightResults::landingLatitude1, .json = "landingLatitude1",
     .name = "landing-latitude", .text = &TResultTexts::latitudeChute,
     .label = "Latitude de chute (°)", .unit = "°", .format = rfCoordinate,
     .shown = rsMap, .textKey = "LLatitudeChute", .captionControl = "Label55",
     .caption = "Latitude de chute :", .blanks = 6},
    {.value = &TFlightResults::landingLongitude1, .json = "landingLongitude1",
     .name = "landing-longitude", .text = &TResultTexts::longitudeChute,
     .label = "Longitude de chute (°)", .unit = "°", .format = rfCoordinate,
     .shown = rsMap, .textKey = "LLongitudeChute", .captionControl = "Label56",
     .caption = "Longitude de chute :", .blanks = 6},
    // Stage 1's motor's average thrust over the weight at lift-off: read by
    // the checklist only.
    {.value = &TFlightResults::thrustToWeight, .json = "thrustToWeight", .name = "thrust-to-weight",
     .text = &TResultTexts::pousseePoids, .label = "Poussée / poids au décollage (-)", .unit = "-",
     .shown = rsCheck, .panel = false},
    {.value = &TFlightResults::landingX2, .json = "landingX2", .name = "landing-x2",
     .text = &TResultTexts::pointChute, .label = "Point de chute (m)", .unit = "m", .stage = 2,
     .shown = rsLanding, .bands = true},
    {.value = &TFlightResults::landingSpeed2, .json = "landingSpeed2", .name = "landing-speed2",
     .text = &TResultTexts::vitesseImpact, .label = "Vitesse à l'impact (m/s)", .unit = "m/s",
     .stage = 2, .shown = rsLanding},
    {.value = &TFlightResults::flightTime2, .json = "flightTime2", .name = "flight-time2",
     .text = &TResultTexts::dureeVol, .label = "Durée du vol (s)", .unit = "s", .stage = 2,
     .shown = rsLanding},
    {.value = &TFlightResults::ballisticLandingX2, .json = "ballisticLandingX2",
     .name = "ballistic-landing-x2", .text = &TResultTexts::sansParachute,
     .label = "Sans parachute (m)", .unit = "m", .stage = 2, .shown = rsBallistic, .bands = true,
     .withoutParachute = &TFlightResults::landingX2},
    // Stage 2's, alike.
    {.value = &TFlightResults::landingY2, .json = "landingY2", .name = "landing-y2",
     .text = &TResultTexts::pointChuteLateral, .label = "Point de chute latéral (m)", .unit = "m",
     .stage = 2, .shown = rsGround, .bands = true, .panel = false},
    {.value = &TFlightResults::landingDistance2, .json = "landingDistance2",
     .name = "landing-distance2", .text = &TResultTexts::distanceChute,
     .label = "Distance de chute (m)", .unit = "m", .stage = 2, .shown = rsGround},
    {.value = &TFlightResults::landingBearing2, .json = "landingBearing2",
     .name = "landing-bearing2", .text = &TResultTexts::capChute, .label = "Cap de chute (°)",
     .unit = "°", .stage = 2, .shown = rsGround, .circular = true},
    {.value = &TFlightResults::ballisticLandingY2, .json = "ballisticLandingY2",
     .name = "ballistic-landing-y2", .text = &TResultTexts::sansParachuteLateral,
     .label = "Sans parachute, latéral (m)", .unit = "m", .stage = 2,
     .shown = rsGroundBallistic, .bands = true, .withoutParachute = &TFlightResults::landingY2, .panel = false},
    {.value = &TFlightResults::ballisticLandingDistance2, .json = "ballisticLandingDistance2",
     .name = "ballistic-landing-distance2", .text = &TResultTexts::sansParachuteDistance,
     .label = "Distance sans parachute (m)", .unit = "m", .stage = 2,
     .shown = rsGroundBallistic, .withoutParachute = &TFlightResults::landingDistance2, .panel = false},
    {.value = &TFlightResults::ballisticLandingBearing2, .json = "ballisticLandingBearing2",
     .name = "ballistic-landing-bearing2", .text = &TResultTexts::sansParachuteCap,
     .label = "Cap sans parachute (°)", .unit = "°", .stage = 2, .shown = rsGroundBallistic,
     .circular = true, .withoutParachute = &TFlightResults::landingBearing2, .panel = false},
    {.value = &TFlightResults::landingLatitude2, .json = "landingLatitude2",
     .name = "landing-latitude2", .text = &TResultTexts::latitudeChute,
     .label = "Latitude de chute (°)", .unit = "°", .stage = 2, .format = rfCoordinate,
     .shown = rsMap},
    {.value = &TFlightResults::landingLongitude2, .json = "landingLongitude2",
     .name = "landing-longitude2", .text = &TResultTexts::longitudeChute,
     .label = "Longitude de chute (°)", .unit = "°", .stage = 2, .format = rfCoordinate,
     .shown = rsMap},
}};

// What a list reports: stage 2's results in two-stage mode, where the stages
// land with a wind or a parachute, where they would land without their
// parachutes with a parachute.
struct TResultsShown {
    bool twoStage = false;
    bool landing = false;
    bool ballistic = false;
    bool space = false;  // an input of the third dimension is set
    bool map = false;    // the pad's position is given
    bool check = false;  // a checklist is asked for
};
inline bool Shows(const TResultRow& row, TResultsShown shown) {
    if (row.stage == 2 && !shown.twoStage) return false;
    switch (row.shown) {
        case rsAlways:
            return true;
        case rsLanding:
            return shown.landing;
        case rsBallistic:
            return shown.landing && shown.ballistic;
        case rsGround:
            return shown.space;
        case rsGroundBallistic:
            return shown.space && shown.ballistic;
        case rsMap:
            return shown.map;
        case rsCheck:
            return shown.check;
    }
    return false;
}

// Whether a run reports where its stages land across the plane, how far and
// which way (a wind across it, a profile, an azimuth or a pad position set),
// and where on the map (the pad's position given).
bool ReportsGround(const TFlightInputs& inputs);
bool ReportsMap(const TFlightInputs& inputs);

// The result's value in `results`; a ballistic landing point of a flight
// without a parachute is its landing point.
inline double ResultValue(const TResultRow& row, const TFlightResults& results) {
    return row.withoutParachute && !results.ballistic ? results.*row.withoutParachute
                                                      : results.*row.value;
}

// The value in the unit people read it in (km/h for a speed so written).
inline double ResultInUnit(const TResultRow& row, double value) {
    return row.format == rfKmh ? value * 3.6 : value;
}

// The dispersion's label: in a two-stage run, a result that has one for each
// stage names its stage ("Portée, étage 2 (m)").
std::string ResultLabel(const TResultRow& row, bool twoStage);
