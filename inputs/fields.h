#pragma once
// The twelve fields of a run, described once: everything that lists them
// (the default texts, the reading, the window's controls, volute-sim's
// options and its usage text) walks kFields.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/flight.h"

// The texts of the twelve fields, as typed.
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
};

enum TFieldKind : std::uint8_t {
    fkDecimal,  // a number, read by the number rule
    fkMotor,    // a motor's name, taken as typed
};

struct TField {
    std::string_view control;  // the window's control (objectName)
    std::string_view option;   // volute-sim's option, without "--"
    TFieldKind kind;
    std::string_view defaultText;  // written with a comma
    std::string TFieldTexts::*text;
    double TFlightInputs::*number;      // a decimal field's input, else null
    std::string TFlightInputs::*motor;  // a motor field's input, else null
    int stage;                          // the stage it describes: 1 or 2
    // How a value of the field is named where flights are compared: the
    // name before the value ("Cx" in "Cx 1"), none when the unit says it,
    // then the unit after it ("kg"; "°" sticks to the value).
    std::string_view label;
    std::string_view unit;
};

// The two kinds of row of kFields.
constexpr TField DecimalField(std::string_view control, std::string_view option,
                              std::string_view defaultText, std::string TFieldTexts::*text,
                              double TFlightInputs::*number, int stage, std::string_view label,
                              std::string_view unit) {
    return {control, option, fkDecimal, defaultText, text, number, nullptr, stage, label, unit};
}
constexpr TField MotorField(std::string_view control, std::string_view option,
                            std::string_view defaultText, std::string TFieldTexts::*text,
                            std::string TFlightInputs::*motor, int stage) {
    return {control, option, fkMotor, defaultText, text, nullptr, motor, stage, {}, {}};
}

// The fields in the order they are read: the first refused text ends the
// reading, so this order decides which refusal a run reports.
inline constexpr std::array<TField, 12> kFields{{
    DecimalField("TCx2", "cx2", "0,4", &TFieldTexts::cx2, &TFlightInputs::cx2, 2, "Cx2", ""),
    DecimalField("TS2", "s2", "0,002", &TFieldTexts::s2, &TFlightInputs::s2, 2, "S2", "m²"),
    DecimalField("TPoids2", "mass2", "0,48", &TFieldTexts::mass2, &TFlightInputs::mass2, 2, "",
                 "kg"),
    MotorField("Moteur2", "motor2", "Wapiti", &TFieldTexts::motor2, &TFlightInputs::motor2, 2),
    DecimalField("TAngleTir", "launch-angle", "85", &TFieldTexts::launchAngle,
                 &TFlightInputs::launchAngle, 1, "", "°"),
    DecimalField("TPoids", "mass", "9,58", &TFieldTexts::mass, &TFlightInputs::mass, 1, "", "kg"),
    DecimalField("TLongRampe", "rail-length", "6", &TFieldTexts::railLength,
                 &TFlightInputs::railLength, 1, "rampe", "m"),
    DecimalField("TCx", "cx", "1", &TFieldTexts::cx, &TFlightInputs::cx, 1, "Cx", ""),
    DecimalField("TS", "s", "0,0115", &TFieldTexts::s, &TFlightInputs::s, 1, "S", "m²"),
    DecimalField("TPas", "time-step", "0,01", &TFieldTexts::timeStep, &TFlightInputs::timeStep, 1,
                 "pas", "s"),
    MotorField("Moteur1", "motor1", "Chamois", &TFieldTexts::motor1, &TFlightInputs::motor1, 1),
    DecimalField("TMiseAFeu2", "ignition-delay2", "0", &TFieldTexts::ignitionDelay2,
                 &TFlightInputs::ignitionDelay2, 2, "délai", "s"),
}};

// The window's default texts, with every comma of a decimal field replaced by `decimalSeparator`.
TFieldTexts DefaultFieldTexts(std::string_view decimalSeparator);
