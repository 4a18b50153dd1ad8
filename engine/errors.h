#pragma once
// The errors a run can end with. The core throws them; only the front ends
// (the window's application object, volute-sim) catch and show them.

#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <string_view>

class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

// A field's text is not a number.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// The arithmetic faults of a run.
class EMathError : public Exception {
  public:
    using Exception::Exception;
};

class EInvalidOp : public EMathError {
  public:
    EInvalidOp() : EMathError("Opération en virgule flottante incorrecte") {}
};

class EZeroDivide : public EMathError {
  public:
    EZeroDivide() : EMathError("Division par zéro en virgule flottante") {}
};

class EOverflow : public EMathError {
  public:
    EOverflow() : EMathError("Débordement en virgule flottante") {}
};

// A run the model cannot compute: an unknown motor, a time step that is not
// a positive number. Raised before anything is cleared.
class ERunRefused : public Exception {
  public:
    using Exception::Exception;
};

// A run longer than the step bound. Raised during the flight, like an
// arithmetic fault: the points so far stay, there are no results.
class EStepLimit : public Exception {
  public:
    using Exception::Exception;
};

// The refusal of a motor that is not listed, typed in `box` ("Moteur 1"):
// the name as typed, and the listed names to choose from (the catalogue's
// when none are given); past kListedMotorsAtMost names, their number and
// where to read them, so that a message never runs long enough to be cut.
inline constexpr std::size_t kListedMotorsAtMost = 12;
std::string UnknownMotorMessage(std::string_view name, std::string_view box);
std::string UnknownMotorMessage(std::string_view name, std::string_view box,
                                std::span<const std::string_view> choices);

// The message of a run stopped at the step bound, the bound written with
// spaces between groups of three digits.
std::string StepLimitMessage();

// The text the error box shows for a message: a full stop is added when the
// last character's code is above that of the full stop itself.
std::string ErrorBoxText(std::string_view message);
