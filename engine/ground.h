#pragma once
// Where a point of the launch frame lies on the ground. The
// frame's x points down-range along the rail's azimuth, y to the left of it,
// z up; on the ground, east and north are metres from the pad.

struct TGroundPoint {
    double east = 0.0;   // m
    double north = 0.0;  // m
};

// The launch frame on the ground, for a rail pointing `azimuth` degrees
// clockwise from north: east = x sin A - y cos A, north = x cos A + y sin A.
// An azimuth of 0 gives east = -y, north = x. The sine and cosine are taken
// once, for the many points of a track.
class TGroundFrame {
  public:
    explicit TGroundFrame(double azimuth);
    TGroundPoint At(double x, double y) const;

  private:
    bool north_;  // a rail due north: x and y as they are, turned, no rounding
    double sin_ = 0.0, cos_ = 1.0;
};

// One point of it.
TGroundPoint GroundOf(double x, double y, double azimuth);

// How far from the pad: sqrt(x x + y y).
double DistanceOf(double x, double y);

// Degrees clockwise from north, in [0, 360): atan2(east, north) in degrees,
// plus 360 when negative.
double BearingOf(TGroundPoint point);
