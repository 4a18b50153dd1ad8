/*
 * Turns launch-frame x and y into east and north metres on the ground for a rail's azimuth, and
 * gives a point's distance from the pad and its compass bearing.
 */
#include "engine/ground.h"

#include <cmath>

#include "engine/flight.h"

TGroundFrame::TGroundFrame(double azimuth) : north_(azimuth == 0.0) {
    if (north_) return;
    const double a = azimuth * kDegreesToRadians;
    sin_ = std::sin(a);
    cos_ = std::cos(a);
}

TGroundPoint TGroundFrame::At(double x, double y) const {
    if (north_) return {-y, x};
    return {x * sin_ - y * cos_, x * cos_ + y * sin_};
}

TGroundPoint GroundOf(double x, double y, double azimuth) {
    return TGroundFrame(azimuth).At(x, y);
}

double DistanceOf(double x, double y) {
    return std::sqrt(x * x + y * y);
}

double BearingOf(TGroundPoint point) {
    double bearing = std::atan2(point.east, point.north) * (180.0 / M_PI);
    if (bearing < 0.0) bearing += 360.0;
    // -0 and the tiny negatives that round to 360 are north.
    if (bearing >= 360.0) bearing = 0.0;
    // The sum turns a -0 from atan2(-0, north) into +0.
    return bearing + 0.0;
}
