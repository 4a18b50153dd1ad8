#pragma once
// An altimeter's log of a flight: a CSV table with a header line naming a
// time column and an altitude or height column,
//
//   time (s),altitude (ft)
//   0,1024.6
//   0.05,1025.1
//
// separated by commas, semicolons or tabs (the header's separator holds for
// the whole file); with semicolons or tabs a number may have a decimal comma.
// Lines before the header (an altimeter's preamble) and blank lines are
// skipped. The heights' unit is in the column's name ("(ft)", "[m]",
// "_ft") or given by the caller. The samples are taken from the first one:
// time from it, height above it (the pad). It comes from elsewhere: read
// only from a regular file, bounded in size and in samples, and refused
// with a French message naming the file, the line and the column.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/measured.h"

inline constexpr std::size_t kLogMaxFileBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kLogMaxSamples = 1'000'000;
// Fewer samples than this do not make an ascent to compare.
inline constexpr std::size_t kLogMinSamples = 10;

enum TLogUnit { luNone, luMetres, luFeet };
inline constexpr double kMetresPerFoot = 0.3048;

class ELogRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "m" or "ft" (or their longer names) as a unit; luNone for anything else.
TLogUnit LogUnitNamed(std::string_view name);

// The samples of a log's text; `fileName` names it in the messages. `units`
// is the heights' unit when the header does not say it (luNone: the header
// must say it); a header that says another one is refused.
std::vector<TLogSample> ReadFlightLog(std::string_view text, std::string_view fileName,
                                      TLogUnit units = luNone);
// The same, of the file at `path`.
std::vector<TLogSample> ReadFlightLogFile(const std::string& path, TLogUnit units = luNone);
