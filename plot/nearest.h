#pragma once
// Finding the point of a line nearest to the mouse. Pure: the chart widget
// asks it on every mouse move, tests and benchmarks call it directly.

#include <cstddef>
#include <optional>
#include <span>

#include "plot/axis.h"
#include "results/series.h"

struct TNearestPoint {
    std::size_t index;  // in the series' stored order
    double distance;    // pixels from the position asked
};

// The point nearest to the pixel position (px, py), by distance in pixels,
// among the points no further than `reach` pixels from it; nothing when there
// is none. The points are in ascending x and xMap must map larger x to larger
// pixels: the search starts where px falls among the x values (a binary
// search) and walks outwards in both directions only while a point's column
// alone could still be nearer than the best found, so it reads the points of
// a few columns around px, however long the series. On equal distances the
// point stored first wins.
std::optional<TNearestPoint> NearestPoint(std::span<const TSeriesPoint> points,
                                          const TAxisMap& xMap, const TAxisMap& yMap, double px,
                                          double py, double reach);
