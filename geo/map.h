#pragma once
// Where a point of the ground around the pad lies on the map: latitude,
// longitude and altitude above sea level on the WGS84 ellipsoid.

#include <memory>
#include <optional>

#include "engine/flight.h"
#include "engine/ground.h"

// The pad on the map.
struct TPadPosition {
    double latitude = 0.0;   // degrees, north positive
    double longitude = 0.0;  // degrees, east positive
    double altitude = 0.0;   // m above sea level
};

struct TMapPoint {
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double altitude = 0.0;   // m above sea level
};

// The frame tangent to the WGS84 ellipsoid at the pad (GeographicLib's
// LocalCartesian), made once for the many points of a track.
class TMapFrame {
  public:
    explicit TMapFrame(const TPadPosition& pad);
    ~TMapFrame();
    TMapFrame(TMapFrame&&) noexcept;
    // The point `up` metres above the pad's altitude, east and north of it.
    TMapPoint At(TGroundPoint point, double up = 0.0) const;
    // Where a place on the map lies east and north of the pad, at the pad's
    // altitude.
    TGroundPoint GroundAt(double latitude, double longitude) const;

  private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// The same, for one point.
TMapPoint MapOf(const TPadPosition& pad, TGroundPoint point, double up = 0.0);

// A pad position that can be used: latitude within [-90, 90], longitude
// within [-180, 360), altitude finite. The French reason otherwise.
std::optional<const char*> PadProblem(const TPadPosition& pad);

// The pad's position of `inputs`, when its latitude and longitude are given.
std::optional<TPadPosition> PadOf(const TFlightInputs& inputs);

// The landing points of `results` on the map, with the pad's position of
// `inputs` (height 0 above the pad); nothing without it.
void AddMapResults(TFlightResults& results, const TFlightInputs& inputs);
