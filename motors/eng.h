#pragma once
// Reading motors from RASP .eng text: one file may hold several motors, each a
// header line of seven fields (name, diameter in mm, length in mm, delays,
// propellant mass in kg, total mass in kg, maker) followed by lines of time
// (s) and thrust (N). A motor whose text is faulty is left out with a French
// message naming the file and the line; the others are kept.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "motors/motors.h"

// A file over this size is not read at all. This is the only bound on a
// motor's points: the curve is looked up by bisection, so the hundred
// thousand or so lines that fit cost nothing.
inline constexpr std::size_t kEngMaxFileBytes = 1024 * 1024;

struct TEngMotor {
    std::string name;
    double diameter = 0.0;        // mm
    double length = 0.0;          // mm
    std::string delays;           // as written, any word: "3-5-7", "0", "P", "Plugged"
    double propellantMass = 0.0;  // kg, above 0 and at most totalMass
    double totalMass = 0.0;       // kg
    std::string maker;
    // From time 0 (the implicit (0 s, 0 N), or the point the file writes at
    // time 0) to the burn time, where the thrust is 0 N; times strictly
    // increasing, thrusts finite and not negative.
    std::vector<TBreakpoint> points;
    std::string fileName;  // the file's name in messages and listings, printable UTF-8
    std::string source;    // where the file was read: its path as given
    int line = 0;          // the header's line, from 1
    // The motor's text as the file writes it, byte for byte: the whole file
    // when it reads without a fault (each motor of a file of several takes
    // the comments before its header, the last one those after its points,
    // so that their texts put end to end are the file); from its header to
    // its last point otherwise. ParseEng reads it back as this very motor.
    std::string text;

    float BurnTime() const { return points.back().time; }
};

struct TEngProblem {
    std::string fileName;  // printable UTF-8
    int line = 0;          // 0 when the fault is the whole file's
    std::string message;   // complete, e.g. "club.eng, ligne 12 : la poussée est négative"
};

struct TEngRead {
    std::vector<TEngMotor> motors;  // the good ones, in file order
    std::vector<TEngProblem> problems;
};

// Reads the motors of `text`; `fileName` names the file in messages and is
// the motors' fileName and source. Text over kEngMaxFileBytes is refused whole.
TEngRead ParseEng(std::string_view text, std::string_view fileName);

// Reads one file: its size is checked before anything is read. Messages name
// the file by its name without folders; the motors' source is `path` as given.
TEngRead ReadEngFile(const std::filesystem::path& path);

// Reads every regular file of `folder` whose name ends in ".eng" (any case),
// in the byte order of the file names. A folder that does not exist holds no
// motors and is no fault.
TEngRead ReadEngFolder(const std::filesystem::path& folder);
