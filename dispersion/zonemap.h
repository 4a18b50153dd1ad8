#pragma once
// A dispersion's landing zone on a map, beside the nominal flight's track:
// for each stage as flown, the model's ellipses, the measured radii around
// the pad and the landing points; the field and its keep-out areas. Each
// shape on the ground in east and north metres of the pad, named in French,
// for the map texts of geo/track.h.

#include <string>
#include <vector>

#include "dispersion/landing.h"
#include "geo/track.h"

// The vertices of a drawn ellipse or circle.
inline constexpr int kZoneRingVertices = 72;

// The ellipse's outline on the ground of a launch frame turned `azimuth`
// degrees: kZoneRingVertices points, the k-th at the angle 2πk/n from its
// major axis' end (x = a cos φ, y = b sin φ in its own axes).
std::vector<TGroundPoint> EllipseRing(const TLandingEllipse& ellipse, double azimuth);
// A circle of `radius` metres around the pad.
std::vector<TGroundPoint> CircleRing(double radius);

// The name of the ellipse of `share`: "Ellipse 95 % (modèle)"; of a
// measured radius: "R95 mesuré".
std::string EllipseName(double share);
std::string RadiusName(double share);

// The shapes of `zone`: for each cloud of a stage as flown with two
// landings or more, its ellipses of kLandingShares ("Ellipse 50 % (modèle)"
// …), its measured R50 and R95 circles ("R50 mesuré", "R95 mesuré") and its
// points ("Points de chute", from one landing on), grouped under the
// cloud's label; then the field: its circle or polygons ("Terrain") and its
// keep-out areas ("Zone interdite").
std::vector<TMapShape> ZoneShapes(const TLandingZone& zone);
