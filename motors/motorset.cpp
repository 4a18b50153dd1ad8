/*
 * Lists the catalogue's motors first, then file motors, each under a unique listed name. Each file
 * motor and its listed name are kept in a heap object held by shared_ptr, so the model's name view
 * and curve span stay valid when the vectors grow. index_ maps each listed name to a position in
 * motors_. Find uses index_, while FileMotor scans the owned objects. The rest turns a model into
 * the figures and text the motor lists show.
 */
#include "motors/motorset.h"

#include <algorithm>
#include <cstdio>

TMotorSet::TMotorSet() {
    for (const TMotorModel& model : MotorCatalogue()) {
        index_.emplace(std::string(model.name), motors_.size());
        motors_.push_back({model, kBuiltInSource});
    }
}

void TMotorSet::Add(std::vector<TEngMotor> motors) {
    motors_.reserve(motors_.size() + motors.size());
    for (TEngMotor& motor : motors) {
        // The heap object does not move when owned_ reallocates, so views into listedName and
        // motor.points remain valid.
        auto owned = std::make_shared<TOwned>();
        owned->listedName = motor.name;
        if (index_.contains(owned->listedName)) {
            const std::string stem = motor.name + " (" + motor.fileName;
            owned->listedName = stem + ")";
            if (index_.contains(owned->listedName)) {
                // Numbers already tried for this stem are not tried again.
                int& n = nextNumber_.try_emplace(stem, 2).first->second;
                do {
                    owned->listedName = stem + ", " + std::to_string(n++) + ")";
                } while (index_.contains(owned->listedName));
            }
        }
        // The motor is moved in before the model is built, so the curve span points at the owned
        // copy, not at the moved-from element of `motors`.
        owned->motor = std::move(motor);

        const TEngMotor& m = owned->motor;
        TMotorModel model{owned->listedName, m.BurnTime(), {m.points}};
        model.massLaw = mlConstantRate;
        model.propellantMass = m.propellantMass;
        model = WithAverageThrust(model);
        index_.emplace(owned->listedName, motors_.size());
        motors_.push_back({model, m.source});
        owned_.push_back(std::move(owned));
    }
}

const TMotorModel* TMotorSet::Find(std::string_view listedName) const {
    const auto it = index_.find(listedName);
    // Positions are stored instead of pointers because motors_ may reallocate as motors are added.
    return it == index_.end() ? nullptr : &motors_[it->second].model;
}

// Catalogue motors have no owned entry, so they give nullptr here.
const TEngMotor* TMotorSet::FileMotor(std::string_view listedName) const {
    for (const auto& owned : owned_)
        if (owned->listedName == listedName) return &owned->motor;
    return nullptr;
}

std::vector<std::string_view> TMotorSet::ListedNames() const {
    std::vector<std::string_view> names;
    names.reserve(motors_.size());
    for (const TListedMotor& listed : motors_) names.push_back(listed.model.name);
    return names;
}

TMotorSummary SummariseMotor(const TMotorModel& motor) {
    TMotorSummary summary;
    summary.burnTime = motor.burnTime;
    for (const TBreakpoint& b : motor.curve.breakpoints)
        summary.peakThrust = std::max(summary.peakThrust, static_cast<double>(b.thrust));
    summary.totalImpulse = TotalImpulse(motor.curve.breakpoints);
    summary.averageThrust = summary.totalImpulse / summary.burnTime;
    if (motor.massLaw == mlConstantRate) summary.propellantMass = motor.propellantMass;
    return summary;
}

std::string MotorFigureText(double value, int decimals, const std::string& separator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string text(buf);
    // Only the first point is replaced: 2.5 with one decimal and "," gives "2,5".
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text;
}

std::array<std::string, 5> MotorFigureTexts(const TMotorSummary& s, const std::string& separator) {
    return {MotorFigureText(s.burnTime, 3, separator), MotorFigureText(s.totalImpulse, 1, separator),
            MotorFigureText(s.averageThrust, 1, separator),
            MotorFigureText(s.peakThrust, 1, separator),
            s.propellantMass ? MotorFigureText(*s.propellantMass, 4, separator) : "—"};
}
