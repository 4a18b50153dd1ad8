#pragma once
// Turning the texts of the window's twelve fields into a run's inputs, by the
// locale's number rule. No toolkit here: the window and volute-sim share it.

#include <string>
#include <string_view>

#include "flight.h"

// The texts of the twelve fields, declared in the order they are read.
struct TFieldTexts {
    std::string cx2;             // TCx2
    std::string s2;              // TS2
    std::string mass2;           // TPoids2
    std::string motor2;          // Moteur2
    std::string launchAngle;     // TAngleTir
    std::string mass;            // TPoids
    std::string railLength;      // TLongRampe
    std::string cx;              // TCx
    std::string s;               // TS
    std::string timeStep;        // TPas
    std::string motor1;          // Moteur1
    std::string ignitionDelay2;  // TMiseAFeu2
};

// The window's default texts, written with a comma.
TFieldTexts DefaultFieldTexts();
// The same with every comma replaced by `decimalSeparator`.
TFieldTexts DefaultFieldTexts(std::string_view decimalSeparator);

// Converts one field's text by the number rule: spaces, an optional sign,
// digits with at most one decimal separator, an optional exponent below 500,
// spaces. Throws EConvertError quoting the whole text when it is refused, and
// EOverflow for a number beyond the double range.
double StrToFloat(std::string_view text, std::string_view decimalSeparator);

// Reads the twelve texts in order; the first refused text ends the reading.
TFlightInputs ReadFlightInputs(const TFieldTexts& texts, bool twoStage,
                               std::string_view decimalSeparator);
