#pragma once
// volute-sim's --vary texts, read into the variations a dispersion draws.

#include <stdexcept>
#include <string>
#include <string_view>

#include "dispersion/variation.h"

// A --vary text that cannot be used; the message is French.
class TVaryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads "NAME=SD", "NAME=P%" or "NAME=A..B". NAME is a decimal field's
// option or "thrust"; the numbers are read with the active decimal
// separator, or with a point. Throws TVaryError.
TVariation ParseVariation(std::string_view text, std::string_view decimalSeparator);

// The names --vary accepts, comma separated, for messages.
std::string VariableNames();
