/*
 * Keeps a GeographicLib LocalCartesian frame at the pad inside TMapFrame, so a whole track needs
 * only one frame setup, and converts ground points to map points and map points back to ground
 * points. PadOf and PadProblem gate AddMapResults: landing points are put on the map only when the
 * pad's latitude and longitude are given and pass the checks. Otherwise the latitude and longitude
 * fields of the results are left as they were.
 */
#include "geo/map.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <cmath>

// Keeps the GeographicLib type out of map.h, which holds only a pointer to it.
struct TMapFrame::TImpl {
    GeographicLib::LocalCartesian frame;
};

TMapFrame::TMapFrame(const TPadPosition& pad)
    : impl_(new TImpl{GeographicLib::LocalCartesian(pad.latitude, pad.longitude, pad.altitude,
                                                    GeographicLib::Geocentric::WGS84())}) {}
// Defined here, where TImpl is complete, because the unique_ptr needs the full type to destroy it.
TMapFrame::~TMapFrame() = default;
TMapFrame::TMapFrame(TMapFrame&&) noexcept = default;

TMapPoint TMapFrame::At(TGroundPoint point, double up) const {
    TMapPoint out;
    impl_->frame.Reverse(point.east, point.north, up, out.latitude, out.longitude, out.altitude);
    return out;
}

TGroundPoint TMapFrame::GroundAt(double latitude, double longitude) const {
    double east = 0.0, north = 0.0, up = 0.0;
    // The height passed is the frame's own origin height, so the place is taken at the pad's
    // altitude; up is dropped and only the flat east and north are returned.
    impl_->frame.Forward(latitude, longitude, impl_->frame.HeightOrigin(), east, north, up);
    return {east, north};
}

TMapPoint MapOf(const TPadPosition& pad, TGroundPoint point, double up) {
    return TMapFrame(pad).At(point, up);
}

std::optional<const char*> PadProblem(const TPadPosition& pad) {
    if (!(pad.latitude >= -90.0 && pad.latitude <= 90.0))
        return "la latitude du pas de tir doit être comprise entre -90 et 90 degrés";
    if (!(pad.longitude >= -180.0 && pad.longitude < 360.0))
        return "la longitude du pas de tir doit être comprise entre -180 et 360 degrés";
    if (!std::isfinite(pad.altitude)) return "l'altitude du pas de tir doit être un nombre fini";
    return std::nullopt;
}

std::optional<TPadPosition> PadOf(const TFlightInputs& in) {
    // Only latitude and longitude are tested for NaN. The altitude is taken as given, and
    // PadProblem refuses it later if it is not finite.
    if (std::isnan(in.padLatitude) || std::isnan(in.padLongitude)) return std::nullopt;
    return TPadPosition{in.padLatitude, in.padLongitude, in.padAltitude};
}

void AddMapResults(TFlightResults& r, const TFlightInputs& in) {
    const std::optional<TPadPosition> pad = PadOf(in);
    // With no pad position, or one that PadProblem refuses, the map fields of r stay untouched.
    if (!pad || PadProblem(*pad)) return;
    const TMapFrame map(*pad);
    const TGroundFrame ground(in.launchAzimuth);
    const TMapPoint one = map.At(ground.At(r.landingX1, r.landingY1));
    r.landingLatitude1 = one.latitude;
    r.landingLongitude1 = one.longitude;
    // Stage 2's landing is placed only for a two-stage flight.
    if (!r.twoStage) return;
    const TMapPoint two = map.At(ground.At(r.landingX2, r.landingY2));
    r.landingLatitude2 = two.latitude;
    r.landingLongitude2 = two.longitude;
}
