#pragma once
// The picture of where a dispersion's variants come down, "Zone de chute":
// east across and north up on equal scales around the pad, the field and
// its keep-out areas, each cloud's landing points, the ellipses of the
// normal law fitted to each cloud as flown (a model) and the radii around
// the pad within which half and 95 % of its flights landed (measured), a
// scale bar, the north and a legend.

#include <QRectF>
#include <QSize>
#include <string>
#include <vector>

#include "dispersion/summary.h"
#include "engine/ground.h"
#include "results/range.h"

class QIODevice;
class QPainter;

// The outline of `ellipse` (of the launch frame of a rail at `azimuth`
// degrees from north) on the ground: `vertices` points, east and north
// metres from the pad, the first at the end of its major axis.
std::vector<TGroundPoint> EllipseOnGround(const TLandingEllipse& ellipse, double azimuth,
                                          int vertices);
// A circle of `radius` metres around the pad, `vertices` points from the
// east going north.
std::vector<TGroundPoint> CircleOnGround(double radius, int vertices);

// The picture's size in pixels; the same for every summary.
QSize LandingZonePictureSize(const TDispersionSummary& summary);
// Where the map lies in the picture, its left and right columns the ends
// of the east range, its bottom and top rows those of the north range.
QRectF LandingZonePlotArea();
// The east (x) and north (y) metres from the pad the map shows: every
// landing point, ellipse, radius and area, equal in scale.
TDataRange LandingZoneRange(const TDispersionSummary& summary);

// Paints the picture at its size, the numbers with `decimalSeparator`.
void PaintLandingZone(QPainter& painter, const TDispersionSummary& summary,
                      const std::string& decimalSeparator);

// Writes the picture to `device`: SVG text when `svg`, PNG otherwise; the
// same bytes for the same summary. False when the device refused a write.
// A QGuiApplication must exist.
bool WriteLandingZonePicture(QIODevice& device, bool svg, const TDispersionSummary& summary,
                             const std::string& decimalSeparator);
