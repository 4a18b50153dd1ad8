#pragma once
// A wind profile as a forecast gives it: a CSV table of the wind by
// altitude, one level a line,
//
//   altitude,speed,direction
//   # m above the pad, m/s, degrees clockwise from north it blows from
//   0,3,250
//   300,6.5,265
//
// numbers with a decimal point, altitudes strictly increasing, speeds zero
// or more. It comes from elsewhere: read only from a regular file, bounded
// in size and in levels, and refused with a French message naming the file,
// the line and the field.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/flight.h"

inline constexpr std::size_t kProfileMaxLevels = 1000;
inline constexpr std::size_t kProfileMaxFileBytes = 1024 * 1024;
inline constexpr std::string_view kProfileHeader = "altitude,speed,direction";

class EProfileRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The levels of a profile's text; `fileName` names it in the messages.
std::vector<TProfileLevel> ReadWindProfile(std::string_view text, std::string_view fileName);
// The same, of the file at `path`.
std::vector<TProfileLevel> ReadWindProfileFile(const std::string& path);

// The levels as a profile's text, each number the shortest that reads back
// to the same double.
std::string WindProfileText(const std::vector<TProfileLevel>& levels);

// The levels' checks, for levels that come from elsewhere than a file (a
// design, a dispersion's state): empty when they can be flown, else the
// French reason naming the level (from 1).
std::string ProfileProblem(const std::vector<TProfileLevel>& levels);
