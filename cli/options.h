#pragma once
// The command line of volute-sim.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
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

// Walks a command line one argument at a time: "--name=value" is split, and
// a value not given inline is the next argument.
class TOptionCursor {
  public:
    explicit TOptionCursor(const std::vector<std::string>& args) : args_(args) {}

    // Moves to the next argument; false past the last.
    bool Next();
    // The argument as given, and its name without any "=value".
    const std::string& Arg() const { return args_[i_]; }
    const std::string& Name() const { return name_; }
    bool HasInlineValue() const { return inlineValue_.has_value(); }
    bool HasNextArg() const { return i_ + 1 < args_.size(); }
    // The option's value, inline or the next argument. Throws TUsageError.
    std::string Value();
    // Checks that the option, a flag, was given no value. Throws TUsageError.
    void Flag() const;

  private:
    const std::vector<std::string>& args_;
    std::size_t i_ = static_cast<std::size_t>(-1);
    std::string name_;
    std::optional<std::string> inlineValue_;
};

// Whether a single run's option `name` ("--points") takes a value.
bool SimOptionTakesValue(std::string_view name);

// Parses the arguments after the program name. Fields left out take the
// window's default texts written with the active decimal separator, which is
// `localeSeparator` unless --decimal-separator gives one. Throws TUsageError.
TSimOptions ParseSimOptions(const std::vector<std::string>& args,
                            const std::string& localeSeparator);

// The text of --help, and of a usage error after its message.
std::string SimUsage();
