#pragma once
// Where a point of the launch frame lies on the ground and on the map. The
// frame's x points down-range along the rail's azimuth, y to the left of it,
// z up; on the ground, east and north are metres from the pad.

#include <optional>

// The pad on the map.
struct TPadPosition {
    double latitude = 0.0;   // degrees, north positive
    double longitude = 0.0;  // degrees, east positive
    double altitude = 0.0;   // m above sea level
};

struct TGroundPoint {
    double east = 0.0;   // m
    double north = 0.0;  // m
};

// x and y of the launch frame on the ground, for a rail pointing `azimuth`
// degrees clockwise from north: east = x sin A - y cos A,
// north = x cos A + y sin A. An azimuth of 0 gives east = -y, north = x.
TGroundPoint GroundOf(double x, double y, double azimuth);

// How far from the pad: sqrt(x x + y y).
double DistanceOf(double x, double y);

// Degrees clockwise from north, in [0, 360): atan2(east, north) in degrees,
// plus 360 when negative.
double BearingOf(TGroundPoint point);

struct TMapPoint {
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double altitude = 0.0;   // m above sea level
};

// The point `up` metres above the pad's altitude, east and north of it in
// the plane tangent to the WGS84 ellipsoid at the pad (GeographicLib's
// LocalCartesian).
TMapPoint MapOf(const TPadPosition& pad, TGroundPoint point, double up = 0.0);

// A pad position that can be used: latitude within [-90, 90], longitude
// within [-180, 360), altitude finite. The French reason otherwise.
std::optional<const char*> PadProblem(const TPadPosition& pad);
