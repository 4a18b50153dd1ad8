#pragma once
// Turning the texts of the window's fields into a run's inputs, by the
// locale's number rule. No toolkit here: the window and volute-sim share it.

#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/errors.h"
#include "engine/flight.h"
#include "inputs/fields.h"

// A field's text refused as it is read: the message, and which field.
class EFieldRefused : public EConvertError {
  public:
    EFieldRefused(std::string message, const TField& field)
        : EConvertError(std::move(message)), field_(&field) {}
    const TField& Field() const { return *field_; }

  private:
    const TField* field_;
};

// How a refused field is named in front of its message: "--mass : " on the
// command line, "\"mass\" : " in a batch line or a design file.
enum TFieldNaming : std::uint8_t { fnOption, fnBatchKey };

// The message of a refused field: its name, its message with the error
// box's full stop and, when its text in `texts` is not a number by the
// number rule (rather than a number the field cannot take), the separator
// it was read with, which may be the cause:
// "\"mass\" : '9,x' n'est pas une valeur en virgule flottante correcte (séparateur décimal : « , »)."
std::string FieldRefusalText(const EFieldRefused& refused, const TFieldTexts& texts,
                             std::string_view separator, TFieldNaming naming);

// Converts one field's text by the number rule: spaces, an optional sign,
// digits with at most one decimal separator, an optional exponent below 500,
// spaces. Throws EConvertError quoting the whole text when it is refused, and
// EOverflow for a number beyond the double range.
double StrToFloat(std::string_view text, std::string_view decimalSeparator);

// A number typed where either separator is natural (a tolerance, a
// threshold): read with the active separator, else with a point; nothing
// when neither reads it.
std::optional<double> ReadEitherSeparator(std::string_view text,
                                          std::string_view decimalSeparator);

// Reads the texts in kFields' order; the first refused text ends the
// reading, with EFieldRefused. A negative value of a field that cannot be one
// (a parachute's area or opening delay) is refused too, naming the field.
TFlightInputs ReadFlightInputs(const TFieldTexts& texts, bool twoStage,
                               std::string_view decimalSeparator);
