#pragma once
// The motors a run may fly: the catalogue's, then those read from .eng files,
// each under the name the motor boxes list.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "motors/eng.h"
#include "motors/motors.h"

// The source of the catalogue's motors.
inline constexpr std::string_view kBuiltInSource = "intégré";

struct TListedMotor {
    // model.name is the listed name; a file motor's model has the mass law
    // mlConstantRate and the file's propellant mass.
    TMotorModel model;
    std::string_view source;  // kBuiltInSource or the path of the file
};

// A value: copies share the file motors' points and names, which never change,
// so the views of every copy stay valid as long as that copy lives.
class TMotorSet final : public TMotorLookup {
  public:
    // The catalogue's motors, in their order.
    TMotorSet();

    // Lists `motors` after those already there, in order. A motor whose name
    // is already listed is listed as "name (file.eng)"; if that is listed too,
    // as "name (file.eng, 2)", "name (file.eng, 3)"… the first one free.
    void Add(std::vector<TEngMotor> motors);

    std::span<const TListedMotor> Motors() const { return motors_; }

    // The motor listed under `listedName`, character for character, or
    // nullptr. The pointers stay valid while this set lives and is not added to.
    const TMotorModel* Find(std::string_view listedName) const override;
    std::vector<std::string_view> ListedNames() const override;

    // The motor read from a file listed under `listedName`, as its file
    // gave it, or nullptr for a catalogue motor or a name not listed.
    const TEngMotor* FileMotor(std::string_view listedName) const;

  private:
    struct TOwned {
        TEngMotor motor;
        std::string listedName;
    };

    std::vector<TListedMotor> motors_;
    std::vector<std::shared_ptr<const TOwned>> owned_;
    std::map<std::string, std::size_t, std::less<>> index_;  // listed name -> position
    std::map<std::string, int, std::less<>> nextNumber_;     // "name (file.eng" -> n to try
};

// The figures --list-motors gives of a motor.
struct TMotorSummary {
    double burnTime = 0.0;       // s
    double totalImpulse = 0.0;   // N s, the curve integrated by trapezoids
    double averageThrust = 0.0;  // N, totalImpulse / burnTime
    double peakThrust = 0.0;     // N
    // kg; none for the catalogue's motors, whose mass law is the catalogue's
    // rates rather than a propellant mass.
    std::optional<double> propellantMass;
};

TMotorSummary SummariseMotor(const TMotorModel& motor);

// The columns --list-motors and the motor list of the window head.
inline constexpr std::array<std::string_view, 7> kMotorListHeadings = {
    "Moteur", "Combustion (s)", "Impulsion totale (N·s)", "Poussée moyenne (N)",
    "Poussée maximale (N)", "Propergol (kg)", "Source"};

// A figure of a motor as both list it: `decimals` decimals, the point
// replaced by `separator`.
std::string MotorFigureText(double value, int decimals, const std::string& separator);
// The five figures of `s` as text, in the columns' order: the burn time with
// 3 decimals, the impulse and the thrusts with 1, the propellant mass with 4
// ("—" for a motor without one).
std::array<std::string, 5> MotorFigureTexts(const TMotorSummary& s, const std::string& separator);
