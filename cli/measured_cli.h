#pragma once
// volute-sim's outputs of a measured flight (--flight-log, --fit-cx): the
// comparison with the computed flight, and the fitted Cx, as text and JSON.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/flight_record.h"
#include "engine/measured.h"

struct TMeasuredOutcome {
    std::size_t samples = 0;  // the log's
    TLogComparison comparison;
    std::optional<TCxFit> fit;  // with --fit-cx
};

// The lines printed after the flight's results, numbers in the results'
// format with `decimalSeparator` (the fitted Cx to 6 significant digits).
std::string MeasuredText(const TMeasuredOutcome& measured, std::string_view decimalSeparator);

// The "flightLog" member of --json: every figure in SI units, unrounded.
TJson MeasuredJson(const TMeasuredOutcome& measured);
