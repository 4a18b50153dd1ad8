#pragma once
// The fields of a run, described once: everything that lists them (the
// default texts, the reading, the window's controls, volute-sim's options and
// its usage text, the batch keys, the kept flights' labels) walks kFields.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/flight.h"

// The texts of the fields, as typed.
struct TFieldTexts {
    std::string cx2;
    std::string s2;
    std::string mass2;
    std::string motor2;
    std::string launchAngle;
    std::string mass;
    std::string railLength;
    std::string cx;
    std::string s;
    std::string timeStep;
    std::string motor1;
    std::string ignitionDelay2;
    std::string wind;
    std::string parachute1;
    std::string deployDelay1;
    std::string parachute2;
    std::string deployDelay2;
    std::string crosswind;
    std::string launchAzimuth;
    std::string padLatitude;
    std::string padLongitude;
    std::string padAltitude;
};

enum TFieldKind : std::uint8_t {
    fkDecimal,  // a number, read by the number rule
    fkMotor,    // a motor's name, taken as typed
};

// Which values of a decimal field the model can fly (a dispersion does not
// fly a variant with a drawn value outside them): any; only above zero; or
// zero and above, a negative text being refused as it is read.
enum TFieldSign : std::uint8_t { fsAny, fsPositive, fsNotNegative };

struct TField {
    std::string_view control;  // the window's control (objectName)
    std::string_view option;   // volute-sim's option and batch key, without "--"
    std::string_view caption;  // the window's caption of the field
    TFieldKind kind;
    std::string_view defaultText;  // written with a comma
    std::string TFieldTexts::*text;
    double TFlightInputs::*number = nullptr;      // a decimal field's input
    std::string TFlightInputs::*motor = nullptr;  // a motor field's input
    int stage = 1;                                // the stage it describes: 1 or 2
    // How a value of the field is named where flights are compared: the
    // name before the value ("Cx" in "Cx 1"), none when the unit says it,
    // then the unit after it ("kg"; "°" sticks to the value).
    std::string_view label;
    std::string_view unit;
    TFieldSign sign = fsAny;
    // A field added once designs and dispersion states were kept: written in
    // them only when its text is not its default, so that what sets none of
    // them is written as it always was; read as its default when missing.
    bool later = false;
    // An empty text is read as "not given" (kNoPosition) rather than refused.
    bool emptyIsNone = false;
    // Varied by a dispersion (--vary, the Dispersion window's tolerances);
    // the pad's place on the map is not.
    bool varies = true;
};

// The fields in the order they are read: the first refused text ends the
// reading, so this order decides which refusal a run reports. The twelve
// fields of the original window come first, in their order; the wind and the
// parachutes after them, then the wind across the plane, the rail's azimuth
// and the pad's place on the map.
inline constexpr std::array<TField, 22> kFields{{
    {.control = "TCx2", .option = "cx2", .caption = "C x (étage 2)", .kind = fkDecimal,
     .defaultText = "0,4", .text = &TFieldTexts::cx2, .number = &TFlightInputs::cx2, .stage = 2,
     .label = "Cx2", .unit = "", .sign = fsPositive},
    {.control = "TS2", .option = "s2", .caption = "S (étage 2)", .kind = fkDecimal,
     .defaultText = "0,002", .text = &TFieldTexts::s2, .number = &TFlightInputs::s2, .stage = 2,
     .label = "S2", .unit = "m²", .sign = fsPositive},
    {.control = "TPoids2", .option = "mass2", .caption = "Masse 2ème étage", .kind = fkDecimal,
     .defaultText = "0,48", .text = &TFieldTexts::mass2, .number = &TFlightInputs::mass2,
     .stage = 2, .label = "", .unit = "kg", .sign = fsPositive},
    {.control = "Moteur2", .option = "motor2", .caption = "Moteur 2", .kind = fkMotor,
     .defaultText = "Wapiti", .text = &TFieldTexts::motor2, .motor = &TFlightInputs::motor2,
     .stage = 2, .label = "", .unit = "", .sign = fsAny},
    {.control = "TAngleTir", .option = "launch-angle", .caption = "Angle de tir", .kind = fkDecimal,
     .defaultText = "85", .text = &TFieldTexts::launchAngle, .number = &TFlightInputs::launchAngle,
     .label = "", .unit = "°", .sign = fsAny},
    {.control = "TPoids", .option = "mass", .caption = "Masse", .kind = fkDecimal,
     .defaultText = "9,58", .text = &TFieldTexts::mass, .number = &TFlightInputs::mass,
     .label = "", .unit = "kg", .sign = fsPositive},
    {.control = "TLongRampe", .option = "rail-length", .caption = "Longeur de la rampe",
     .kind = fkDecimal, .defaultText = "6", .text = &TFieldTexts::railLength,
     .number = &TFlightInputs::railLength, .label = "rampe", .unit = "m", .sign = fsPositive},
    {.control = "TCx", .option = "cx", .caption = "C x", .kind = fkDecimal, .defaultText = "1",
     .text = &TFieldTexts::cx, .number = &TFlightInputs::cx, .label = "Cx", .unit = "",
     .sign = fsPositive},
    {.control = "TS", .option = "s", .caption = "S", .kind = fkDecimal, .defaultText = "0,0115",
     .text = &TFieldTexts::s, .number = &TFlightInputs::s, .label = "S", .unit = "m²",
     .sign = fsPositive},
    {.control = "TPas", .option = "time-step", .caption = "Pas de calcul", .kind = fkDecimal,
     .defaultText = "0,01", .text = &TFieldTexts::timeStep, .number = &TFlightInputs::timeStep,
     .label = "pas", .unit = "s", .sign = fsPositive},
    {.control = "Moteur1", .option = "motor1", .caption = "Moteur 1", .kind = fkMotor,
     .defaultText = "Chamois", .text = &TFieldTexts::motor1, .motor = &TFlightInputs::motor1,
     .stage = 1, .label = "", .unit = "", .sign = fsAny},
    {.control = "TMiseAFeu2", .option = "ignition-delay2", .caption = "Mise à feu",
     .kind = fkDecimal, .defaultText = "0", .text = &TFieldTexts::ignitionDelay2,
     .number = &TFlightInputs::ignitionDelay2, .stage = 2, .label = "délai", .unit = "s", .sign = fsAny},
    {.control = "TVent", .option = "wind", .caption = "Vent", .kind = fkDecimal,
     .defaultText = "0", .text = &TFieldTexts::wind, .number = &TFlightInputs::wind,
     .label = "vent", .unit = "m/s", .sign = fsAny},
    {.control = "TParachute1", .option = "parachute1", .caption = "Parachute Cx.S",
     .kind = fkDecimal, .defaultText = "0", .text = &TFieldTexts::parachute1,
     .number = &TFlightInputs::parachute1, .label = "parachute", .unit = "m²",
     .sign = fsNotNegative},
    {.control = "TOuverture1", .option = "deploy-delay1", .caption = "Ouverture", .kind = fkDecimal,
     .defaultText = "0", .text = &TFieldTexts::deployDelay1, .number = &TFlightInputs::deployDelay1,
     .label = "ouverture", .unit = "s", .sign = fsNotNegative},
    {.control = "TParachute2", .option = "parachute2", .caption = "Parachute Cx.S (étage 2)",
     .kind = fkDecimal, .defaultText = "0", .text = &TFieldTexts::parachute2,
     .number = &TFlightInputs::parachute2, .stage = 2, .label = "parachute2", .unit = "m²",
     .sign = fsNotNegative},
    {.control = "TOuverture2", .option = "deploy-delay2", .caption = "Ouverture (étage 2)",
     .kind = fkDecimal, .defaultText = "0", .text = &TFieldTexts::deployDelay2,
     .number = &TFlightInputs::deployDelay2, .stage = 2, .label = "ouverture2", .unit = "s",
     .sign = fsNotNegative},
    {.control = "TVentLateral", .option = "crosswind", .caption = "Vent latéral",
     .kind = fkDecimal, .defaultText = "0", .text = &TFieldTexts::crosswind,
     .number = &TFlightInputs::crosswind, .label = "vent latéral", .unit = "m/s", .sign = fsAny,
     .later = true},
    {.control = "TAzimut", .option = "launch-azimuth", .caption = "Azimut de tir",
     .kind = fkDecimal, .defaultText = "0", .text = &TFieldTexts::launchAzimuth,
     .number = &TFlightInputs::launchAzimuth, .label = "azimut", .unit = "°", .sign = fsAny,
     .later = true},
    {.control = "TLatitude", .option = "pad-latitude", .caption = "Latitude", .kind = fkDecimal,
     .defaultText = "", .text = &TFieldTexts::padLatitude, .number = &TFlightInputs::padLatitude,
     .label = "latitude", .unit = "°", .sign = fsAny, .later = true, .emptyIsNone = true,
     .varies = false},
    {.control = "TLongitude", .option = "pad-longitude", .caption = "Longitude",
     .kind = fkDecimal, .defaultText = "", .text = &TFieldTexts::padLongitude,
     .number = &TFlightInputs::padLongitude, .label = "longitude", .unit = "°", .sign = fsAny,
     .later = true, .emptyIsNone = true, .varies = false},
    {.control = "TAltitudePas", .option = "pad-altitude", .caption = "Altitude du pas de tir",
     .kind = fkDecimal, .defaultText = "0", .text = &TFieldTexts::padAltitude,
     .number = &TFlightInputs::padAltitude, .label = "altitude du pas", .unit = "m",
     .sign = fsAny, .later = true, .varies = false},
}};

// The window's default texts, with every comma of a decimal field replaced by `decimalSeparator`.
TFieldTexts DefaultFieldTexts(std::string_view decimalSeparator);

// Whether a field added later (TField::later) has a text to keep: one that
// is not its default with either separator.
bool KeepsLaterField(const TField& field, const std::string& text);
