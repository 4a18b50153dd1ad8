/*
 * Turns a dispersion's landing zone into named shapes on the map ground. ZoneShapes walks the
 * zone's cloud kinds and clouds side by side. For each cloud it emits the model ellipses, the
 * measured-radius circles and the landing points, then the field's outlines. EllipseRing produces
 * every outline (CircleRing goes through it), and Percent writes the shares into the French names.
 */
#include "dispersion/zonemap.h"

#include <cmath>
#include <numbers>

#include "files/jsontext.h"

namespace {

// Rounds to one decimal of a percent: 0.95 gives 95, 0.995 gives 99.5.
std::string Percent(double share) {
    return ShortestText(std::round(share * 1000.0) / 10.0);
}

}  // namespace

// Each vertex is rotated by the ellipse's angle about its centre, in the launch frame, and then
// taken to ground coordinates by the frame of `azimuth`.
std::vector<TGroundPoint> EllipseRing(const TLandingEllipse& e, double azimuth) {
    const TGroundFrame ground(azimuth);
    const double turn = e.angle * std::numbers::pi / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    std::vector<TGroundPoint> ring;
    ring.reserve(kZoneRingVertices);
    for (int k = 0; k < kZoneRingVertices; ++k) {
        // At k = 18 of 72, phi is π/2: u is 0 and v is the minor axis, so that vertex sits at the
        // minor axis's end.
        const double phi = 2.0 * std::numbers::pi * k / kZoneRingVertices;
        const double u = e.major * std::cos(phi), v = e.minor * std::sin(phi);
        ring.push_back(ground.At(e.center.x + u * c - v * s, e.center.y + u * s + v * c));
    }
    return ring;
}

std::vector<TGroundPoint> CircleRing(double radius) {
    // A circle is an ellipse at the pad with both axes equal to `radius` and no turn. Azimuth 0 is
    // enough, because a circle about the pad looks the same whatever the frame's turn.
    return EllipseRing({1.0, {0.0, 0.0}, radius, radius, 0.0}, 0.0);
}

std::string EllipseName(double share) {
    return "Ellipse " + Percent(share) + " % (modèle)";
}

std::string RadiusName(double share) {
    std::string name(1, 'R');
    name += Percent(share);
    name += " mesuré";
    return name;
}

std::vector<TMapShape> ZoneShapes(const TLandingZone& zone) {
    std::vector<TMapShape> shapes;
    bool twoStage = false;
    // Two-stage labelling applies as soon as any cloud kind is of stage 2.
    for (const TCloudKind& kind : zone.Kinds()) twoStage = twoStage || kind.stage == 2;
    const TGroundFrame ground(zone.NominalAzimuth());
    // Bounded by both lists, so if their sizes differ only the shorter count of clouds is drawn.
    for (std::size_t c = 0; c < zone.Kinds().size() && c < zone.Clouds().size(); ++c) {
        const TCloudKind& kind = zone.Kinds()[c];
        const TLandingCloud& cloud = zone.Clouds()[c];
        // Ballistic clouds and clouds with no landing produce no shape at all.
        if (kind.ballistic || cloud.Count() == 0) continue;
        const std::string group = CloudLabel(kind, twoStage);
        // Ellipses and radii need at least two landings; a single landing shows only as a point.
        if (cloud.Count() >= 2) {
            for (const double share : kLandingShares) {
                const TLandingEllipse e = cloud.Ellipse(share);
                // The negated test also skips a NaN major axis. Ellipses whose axes are not finite
                // are dropped.
                if (!(e.major > 0) || !std::isfinite(e.major) || !std::isfinite(e.minor)) continue;
                shapes.push_back({msPolygon, EllipseName(share), group,
                                  {EllipseRing(e, zone.NominalAzimuth())}});
            }
            // Only R50 and R95 are drawn as circles, whatever shares kLandingShares holds.
            for (const double share : {0.5, 0.95})
                if (const double r = cloud.Radius(share); r > 0 && std::isfinite(r))
                    shapes.push_back({msPolygon, RadiusName(share), group, {CircleRing(r)}});
        }
        TMapShape points{msPoints, "Points de chute", group, {{}}};
        points.rings[0].reserve(cloud.Points().size());
        // Landing points are in the launch frame and are turned to the ground by the nominal
        // azimuth, like the ellipses.
        for (const TLandingPoint& p : cloud.Points()) points.rings[0].push_back(ground.At(p.x, p.y));
        if (!points.rings[0].empty()) shapes.push_back(std::move(points));
    }
    const TLandingField& field = zone.Field();
    // A field may add both a circle (when its radius is above zero) and polygons. All of them are
    // named "Terrain" and belong to no group.
    if (field.radius > 0) shapes.push_back({msPolygon, "Terrain", "", {CircleRing(field.radius)}});
    for (const TGroundPolygon& area : field.areas)
        shapes.push_back({msPolygon, "Terrain", "", area.rings});
    for (const TGroundPolygon& area : field.keepOut)
        shapes.push_back({msPolygon, "Zone interdite", "", area.rings});
    return shapes;
}
