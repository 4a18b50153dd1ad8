#pragma once
// Finding the point of a line nearest to the mouse. Pure: the chart widget
// asks it on every mouse move, tests and benchmarks call it directly.

#include <cstddef>
#include <optional>
#include <span>

#include "plot/axis.h"
#include "results/lod.h"
#include "results/series.h"

struct TNearestPoint {
    std::size_t index;  // in the series' stored order
    double distance;    // pixels from the position asked
};

// The search passes over runs of this many consecutive points whose bounds,
// from the series' summary, lie too far as a whole.
constexpr std::size_t kNearestRun = 8 * TSeriesSummary::kBlock;

// The point nearest to the pixel position (px, py), by distance in pixels,
// among the points no further than `reach` pixels from it; nothing when there
// is none. `summary` is that of `points` (nothing is found when it covers
// fewer). The points are in ascending x and xMap must map larger x to larger
// pixels: the search starts where px falls among the x values (a binary
// search) and walks outwards over the runs in both directions while a run's
// columns could still hold a nearer point, reading the points only of the
// runs whose bounds come near enough. On equal distances the point stored
// first wins.
std::optional<TNearestPoint> NearestPoint(std::span<const TSeriesPoint> points,
                                          const TSeriesSummary& summary, const TAxisMap& xMap,
                                          const TAxisMap& yMap, double px, double py, double reach);
// The same for a stored series: the search above in x order, every point
// read in turn for a series kept in flight order.
std::optional<TNearestPoint> NearestPoint(const TSeriesData& series, const TAxisMap& xMap,
                                          const TAxisMap& yMap, double px, double py, double reach);
