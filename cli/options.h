#pragma once
// The command line of volute-sim.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inputs/fields.h"

class TMotorSet;

struct TSimOptions {
    TFieldTexts texts;  // as the window's fields would hold them
    bool twoStage = false;
    bool ortho = false;
    bool json = false;
    std::optional<std::string> pointsPath;  // "-" for standard output
    std::string decimalSeparator;
    std::vector<std::string> motorFiles;  // --motor-file, in order
    // The motors a run may fly: the built-ins, the motor folder's and those
    // of motorFiles; set once they are read, before any run.
    const TMotorSet* motors = nullptr;
    bool listMotors = false;
    bool help = false;
    bool version = false;
};

// A command line volute-sim cannot understand.
class TUsageError : public std::exception {
  public:
    explicit TUsageError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

// Parses the arguments after the program name. Fields left out take the
// window's default texts written with the active decimal separator, which is
// `localeSeparator` unless --decimal-separator gives one. Throws TUsageError.
TSimOptions ParseSimOptions(const std::vector<std::string>& args,
                            const std::string& localeSeparator);

// The text of --help, and of a usage error after its message.
std::string SimUsage();
