// Flights flown several at a time in one thread: each comes to what it comes
// to alone, to the bit, with the same errors, and tells its observer the same
// things in the same order.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/errors.h"
#include "engine/flight.h"

namespace {

TFlightInputs With(const std::function<void(TFlightInputs&)>& change) {
    TFlightInputs in;
    change(in);
    return in;
}

// Every field of the results, as bits, or the error's type and message.
std::string Describe(const TFlightResults& r) {
    std::string out;
    for (double v : {r.railExitSpeed, r.maxAltitude1, r.maxRange1, r.maxSpeed1, r.apogeeTime1,
                     r.maxAltitude2, r.maxRange2, r.maxSpeed2, r.apogeeTime2, r.landingX1,
                     r.landingSpeed1, r.flightTime1, r.landingX2, r.landingSpeed2, r.flightTime2,
                     r.ballisticLandingX1, r.ballisticLandingX2})
        out += std::to_string(std::bit_cast<std::uint64_t>(v)) + ' ';
    out += std::to_string(r.twoStage) + std::to_string(r.ballistic) + ' ' +
           std::to_string(r.warnings);
    return out;
}

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
}

std::string Alone(const TFlightInputs& in, TFlightObserver& observer) {
    try {
        return Describe(RunFlight(in, observer));
    } catch (...) {
        return Describe(std::current_exception());
    }
}

std::string Together(const TFlightOutcome& o) {
    return o.error ? Describe(o.error) : Describe(o.results);
}

// Everything a run tells, in order, as text.
class TTranscript final : public TFlightObserver {
  public:
    void OnStart() override { lines.push_back("start"); }
    void OnPoint(const TFlightPoint& p) override {
        // Only a digest of the points: a checksum of their bits and their count.
        ++points;
        for (double v : {p.t, p.x, p.z})
            digest = digest * 1099511628211ULL ^ std::bit_cast<std::uint64_t>(v);
        digest = digest * 31 + static_cast<std::uint64_t>(p.stage * 8 + p.phase) +
                 static_cast<std::uint64_t>(p.step);
    }
    void OnEvent(const TFlightEvent& e) override {
        lines.push_back(std::string(EventName(e.kind)) + ' ' + std::to_string(e.stage) + ' ' +
                        std::to_string(e.step) + ' ' +
                        std::to_string(std::bit_cast<std::uint64_t>(e.x)) + ' ' +
                        std::to_string(std::bit_cast<std::uint64_t>(e.z)));
    }
    void OnMathError(std::string_view f, std::string_view k) override {
        lines.push_back(MathErrorText(f, k));
    }
    std::string Text() const {
        std::string out = std::to_string(points) + ' ' + std::to_string(digest);
        for (const std::string& l : lines) out += '\n' + l;
        return out;
    }

  private:
    std::vector<std::string> lines;
    std::uint64_t points = 0, digest = 14695981039346656037ULL;
};

// Flights of every kind and of very different lengths, so that places are
// freed and taken again while others fly on.
std::vector<TFlightInputs> Mixed() {
    return {
        TFlightInputs{},
        With([](TFlightInputs& in) { in.twoStage = true; }),
        // A wind and both parachutes: each flies its ballistic twin after it.
        With([](TFlightInputs& in) {
            in.twoStage = true;
            in.wind = 4.5;
            in.parachute1 = 0.5;
            in.deployDelay1 = 1;
            in.parachute2 = 0.05;
        }),
        // Refused before anything.
        // (A string built whole: GCC 12 warns wrongly on assigning a short literal.)
        With([](TFlightInputs& in) { in.motor2 = std::string(1, 'X'); }),
        With([](TFlightInputs& in) { in.timeStep = 0; }),
        // A division by zero in the second step.
        With([](TFlightInputs& in) {
            in.mass = 0.473;
            in.timeStep = 0.5;
            in.railLength = 0;
        }),
        With([](TFlightInputs& in) { in.timeStep = 0.002; }),
        // An overflow in the first step, and one before the first step.
        With([](TFlightInputs& in) { in.timeStep = 1e200; }),
        With([](TFlightInputs& in) { in.ignitionDelay2 = 1e39; }),
        // A domain error of sin, told to the observer, then 0 / 0.
        With([](TFlightInputs& in) { in.launchAngle = 1e18; }),
        With([](TFlightInputs& in) { in.parachute1 = 0.8; }),
        // Never leaves its rail; the mass law reaches 0 kg at step 8192, past
        // two checkpoints: the fault is found from the last one.
        With([](TFlightInputs& in) {
            in.mass = 0.571 * 8;
            in.railLength = 1e9;
            in.timeStep = 0x1p-10;
        }),
        With([](TFlightInputs& in) {
            in.twoStage = true;
            in.timeStep = 0.05;
            in.launchAngle = 60;
        }),
        // 0 N of thrust over 0 kg: 0 / 0.
        With([](TFlightInputs& in) {
            in.mass = 0.571;
            in.timeStep = 1;
            in.motor1 = "Koudou";
        }),
        With([](TFlightInputs& in) { in.wind = -7; }),
    };
}

TEST(Lockstep, EachFlightComesToWhatItComesToAloneToTheBit) {
    const std::vector<TFlightInputs> inputs = Mixed();
    std::vector<TFlightOutcome> outcomes(inputs.size());
    RunFlights(inputs, outcomes);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        TFlightObserver none;
        EXPECT_EQ(Together(outcomes[i]), Alone(inputs[i], none)) << "flight " << i;
    }
}

TEST(Lockstep, EachObserverHearsWhatItHearsAlone) {
    const std::vector<TFlightInputs> inputs = Mixed();
    std::vector<TTranscript> alone(inputs.size()), together(inputs.size());
    std::vector<TFlightObserver*> observers;
    for (TTranscript& t : together) observers.push_back(&t);
    std::vector<TFlightOutcome> outcomes(inputs.size());
    RunFlights(inputs, outcomes, observers);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(Together(outcomes[i]), Alone(inputs[i], alone[i])) << "flight " << i;
        EXPECT_EQ(together[i].Text(), alone[i].Text()) << "flight " << i;
    }
}

// A flight that meets the step bound ends with its message while the others
// fly on and come to their own results, and no flight is left for the bound.
TEST(Lockstep, TheStepBoundEndsOneFlightOnly) {
    const std::vector<TFlightInputs> inputs = {
        TFlightInputs{}, With([](TFlightInputs& in) {
            in.twoStage = true;
            in.ignitionDelay2 = 1e9;
        }),
        With([](TFlightInputs& in) { in.timeStep = 0.001; })};
    std::vector<TFlightOutcome> outcomes(inputs.size());
    RunFlights(inputs, outcomes);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        TFlightObserver none;
        EXPECT_EQ(Together(outcomes[i]), Alone(inputs[i], none)) << "flight " << i;
    }
    ASSERT_TRUE(outcomes[1].error);
    EXPECT_NE(Describe(outcomes[1].error).find("5 000 000 pas"), std::string::npos);
}

// Faults of one flight raise flags the others' steps share the thread with:
// a flight's error is its own, whatever flies beside it.
TEST(Lockstep, AFaultIsTheFlightsOwnWhateverFliesBesideIt) {
    const std::vector<TFlightInputs> mixed = Mixed();
    std::vector<TFlightInputs> inputs;
    for (int copy = 0; copy < 3; ++copy)
        for (std::size_t i = copy; i < mixed.size(); i += 2) inputs.push_back(mixed[i]);
    std::vector<TFlightOutcome> outcomes(inputs.size());
    RunFlights(inputs, outcomes);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        TFlightObserver none;
        EXPECT_EQ(Together(outcomes[i]), Alone(inputs[i], none)) << "flight " << i;
    }
}

TEST(Lockstep, NoFlightsIsNothingToDo) {
    std::vector<TFlightOutcome> outcomes;
    RunFlights({}, outcomes);
    const std::vector<TFlightInputs> one = {TFlightInputs{}};
    outcomes.resize(1);
    RunFlights(one, outcomes);
    EXPECT_EQ(Together(outcomes[0]), Describe(RunFlight(one[0])));
}

}  // namespace
