// libFuzzer target for the .eng reader: any text is read without a crash, a
// hang or undefined behaviour, and every motor it keeps is one the flight can
// fly: times strictly increasing from 0, thrusts finite and not negative,
// ending at 0 N, masses in order.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/require.h"
#include "motors/eng.h"
#include "motors/motorset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    TEngRead read = ParseEng(text, "fuzz.eng");
    for (const TEngProblem& problem : read.problems) Require(!problem.message.empty());
    for (const TEngMotor& motor : read.motors) {
        const auto& p = motor.points;
        // Each data line takes at least "1 0\n"; the implicit start adds one.
        Require(p.size() >= 2 && p.size() <= size / 4 + 2);
        Require(p.front().time == 0.0f && p.back().thrust == 0.0f);
        for (std::size_t k = 0; k < p.size(); ++k) {
            Require(std::isfinite(p[k].thrust) && p[k].thrust >= 0.0f);
            if (k > 0) Require(p[k].time > p[k - 1].time && std::isfinite(p[k].time));
        }
        Require(motor.propellantMass > 0.0 && motor.propellantMass <= motor.totalMass);
        Require(std::isfinite(motor.totalMass));
    }
    TMotorSet set;
    set.Add(std::move(read.motors));
    for (const TListedMotor& listed : set.Motors()) {
        const TMotorModel& m = listed.model;
        Require(set.Find(m.name) == &m);
        const auto& p = m.curve.breakpoints;
        for (std::size_t k = 0; k < p.size() && k < 64; ++k) {
            const float t = p[k].time;
            Require(CurveSegment(p, t) < p.size() - 1 || t >= m.burnTime);
            Require(std::isfinite(m.ThrustAt(t)) && std::isfinite(m.ThrustAt(t * 0.999f)));
        }
        const TMotorSummary summary = SummariseMotor(m);
        Require(summary.totalImpulse >= 0.0 && summary.peakThrust >= 0.0);
        Require(m.PropellantBurnt(m.burnTime * 0.5) <= m.propellantMass);
    }
    return 0;
}
