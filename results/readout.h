#pragma once
// The texts beside the mouse on the charts: the values of the point nearest
// to it, in the result texts' number format.

#include <string>
#include <string_view>

#include "engine/plotting.h"

// The flight phase a point's colour stands for: "rampe", "propulsion",
// "vol balistique", "descente".
std::string PhaseName(TPlotColour colour);

// On the flight path: "Distance : 308,3 m", "Altitude : 1061 m", then the
// phase and the stage ("descente, étage 1"), one per line.
std::string PathReadOut(double x, double z, TPlotColour colour, int stage,
                        std::string_view decimalSeparator);

// On the altitude chart: "Temps : 14,07 s", "Altitude : 1061 m".
std::string AltitudeReadOut(double t, double z, std::string_view decimalSeparator);
