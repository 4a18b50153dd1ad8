#pragma once
// The texts beside the mouse on the charts: the values of the point nearest
// to it, in the result texts' number format.

#include <string>
#include <string_view>

#include "results/pointkind.h"

// What a path point is: the phase it was flown in ("rampe", "propulsion",
// "vol balistique", "descente", "sous parachute"), or "repère orthonormé" for
// the two points that give the path equal axes.
std::string PhaseName(TPointKind kind);

// On the flight path: "Distance : 308,3 m", "Altitude : 1061 m", then the
// phase and the stage ("descente, étage 1"), one per line; an equal-axes
// point, which belongs to no stage, is named alone.
std::string PathReadOut(double x, double z, TPointKind kind, int stage,
                        std::string_view decimalSeparator);

// On the ground track seen from above: "Est : 12,5 m", "Nord : 301,2 m",
// "Altitude : 1061 m", "Temps : 14,07 s", then the phase and the stage.
std::string TrackReadOut(double east, double north, double z, double t, TPointKind kind, int stage,
                         std::string_view decimalSeparator);

// On the altitude chart: "Temps : 14,07 s", "Altitude : 1061 m".
std::string AltitudeReadOut(double t, double z, std::string_view decimalSeparator);

// On a motor's thrust curve: "Temps : 0,35 s", "Poussée : 12,5 N".
std::string ThrustReadOut(double t, double thrust, std::string_view decimalSeparator);
