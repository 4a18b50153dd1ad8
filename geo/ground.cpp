/*
 * Turns launch-frame x and y into east and north metres around the pad, measures distance and
 * bearing on the ground, places a ground point on the WGS84 map, and checks a pad position before
 * it is used. MapOf builds a new GeographicLib LocalCartesian frame at the pad on every call.
 */
#include "geo/ground.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <cmath>

#include "engine/flight.h"

TGroundPoint GroundOf(double x, double y, double azimuth) {
    // A rail due north leaves x and y as they are, turned: no rounding.
    if (azimuth == 0.0) return {-y, x};
    // The general branch rotates by the azimuth. At 90 degrees sin is 1 and cos is almost 0, so x
    // 100 and y 0 give east 100 and a north of almost 0: a rail pointing east.
    const double a = azimuth * kDegreesToRadians;
    const double s = std::sin(a), c = std::cos(a);
    return {x * s - y * c, x * c + y * s};
}

double DistanceOf(double x, double y) {
    return std::sqrt(x * x + y * y);
}

double BearingOf(TGroundPoint point) {
    // A point due east (east 1, north 0) gives pi/2, which is 90 degrees; due west gives -90,
    // which the next line makes 270.
    double bearing = std::atan2(point.east, point.north) * (180.0 / M_PI);
    if (bearing < 0.0) bearing += 360.0;
    // -0 and the tiny negatives that round to 360 are north.
    if (bearing >= 360.0) bearing = 0.0;
    // Adding 0.0 turns a -0 from atan2 into +0, so north is never written as -0.
    return bearing + 0.0;
}

TMapPoint MapOf(const TPadPosition& pad, TGroundPoint point, double up) {
    const GeographicLib::LocalCartesian frame(pad.latitude, pad.longitude, pad.altitude,
                                              GeographicLib::Geocentric::WGS84());
    TMapPoint out;
    frame.Reverse(point.east, point.north, up, out.latitude, out.longitude, out.altitude);
    return out;
}

std::optional<const char*> PadProblem(const TPadPosition& pad) {
    // The negated comparisons also refuse NaN, because NaN fails every comparison.
    if (!(pad.latitude >= -90.0 && pad.latitude <= 90.0))
        return "la latitude du pas de tir doit être comprise entre -90 et 90 degrés";
    if (!(pad.longitude >= -180.0 && pad.longitude < 360.0))
        return "la longitude du pas de tir doit être comprise entre -180 et 360 degrés";
    if (!std::isfinite(pad.altitude)) return "l'altitude du pas de tir doit être un nombre fini";
    return std::nullopt;
}
