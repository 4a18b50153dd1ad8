#pragma once
// The command line of volute-sim.

#include <optional>
#include <string>
#include <vector>

#include "inputs.h"

struct TSimOptions {
    TFieldTexts texts;  // as the window's fields would hold them
    bool twoStage = false;
    bool ortho = false;
    bool json = false;
    std::optional<std::string> pointsPath;  // "-" for standard output
    std::string decimalSeparator;
    bool help = false;
    bool version = false;
};

// A command line volute-sim cannot understand.
struct TUsageError {
    std::string message;
};

// Parses the arguments after the program name. Fields left out take the
// window's default texts written with the active decimal separator, which is
// `localeSeparator` unless --decimal-separator gives one. Throws TUsageError.
TSimOptions ParseSimOptions(const std::vector<std::string>& args,
                            const std::string& localeSeparator);

extern const char* const kSimUsage;
