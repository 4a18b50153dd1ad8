#pragma once
// The engine's own: what a run starts from and what it comes to, around
// the steps a driver takes.

#include <cstdint>
#include <span>

#include "engine/flight.h"
#include "engine/step.h"

namespace volute_engine {

struct TRunMotors {
    const TMotorModel* motor1;
    const TMotorModel* motor2;
};

// Both motors are found before anything else, motor 2's first, in
// single-stage mode too, and the time step is checked; a run that cannot be
// computed is refused before it tells anything.
TRunMotors AdmitRun(const TFlightInputs& in);

// What the inputs fix for the whole run. The launch angle's sine may meet a
// domain error, reported here, and a stage-2 ignition time beyond single
// precision overflows here, before the first step.
// The wind's `levels` (WindLevels of `in`) are read where they are: they
// outlive the run.
TStepContext MakeContext(const TFlightInputs& in, const TMotorModel& motor1,
                         const TMotorModel& motor2, const TMathFunctions& math,
                         std::span<const TWindLevel> levels);

// Both stages at the foot of the rail, stage 2 attached to stage 1.
TFlightState InitialState(const TFlightInputs& in, const TStepContext& ctx);

// The stages still moving when the run ends: the last step took them to the
// ground.
void ReportLastLandings(const TFlightState& state, std::int64_t lastStep,
                        TFlightObserver& events);

// The results of a run that has ended, its warnings included; the landing
// points' bearings from the rail's `azimuth`.
TFlightResults Results(const TFlightState& state, bool twoStage, double azimuth);

// The lift-off thrust-to-weight ratio of `in` with `motor1` its stage-1
// motor (TFlightResults::thrustToWeight); it leaves the floating-point
// flags as it found them.
double ThrustToWeight(const TFlightInputs& in, const TMotorModel& motor1);

// The loop a flight steps through (TLoop): out of the plane with a wind
// across it at any altitude; else in the plane with a wind or a parachute;
// else the still-air loop, compiled without them.
int LoopOf(const TStepContext& ctx);

bool HasParachute(const TStepContext& ctx);

// `results` told where the flight would land without its parachutes.
void AddBallistic(TFlightResults& results, const TFlightResults& without);

}  // namespace volute_engine
