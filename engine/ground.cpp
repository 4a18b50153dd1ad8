#include "engine/ground.h"

#include <cmath>

#include "engine/flight.h"

TGroundPoint GroundOf(double x, double y, double azimuth) {
    // A rail due north leaves x and y as they are, turned: no rounding.
    if (azimuth == 0.0) return {-y, x};
    const double a = azimuth * kDegreesToRadians;
    const double s = std::sin(a), c = std::cos(a);
    return {x * s - y * c, x * c + y * s};
}

double DistanceOf(double x, double y) {
    return std::sqrt(x * x + y * y);
}

double BearingOf(TGroundPoint point) {
    double bearing = std::atan2(point.east, point.north) * (180.0 / M_PI);
    if (bearing < 0.0) bearing += 360.0;
    // -0 and the tiny negatives that round to 360 are north.
    if (bearing >= 360.0) bearing = 0.0;
    return bearing + 0.0;
}
