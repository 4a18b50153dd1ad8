#pragma once
// Finding the point of a line nearest to the mouse. Pure: the chart widget
// asks it on every mouse move, tests and benchmarks call it directly.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "plot/axis.h"
#include "results/series.h"

struct TNearestPoint {
    std::size_t index;  // in the series' stored order
    double distance;    // pixels from the position asked
};

// The bounds of each run of kBlock consecutive points of a series in x
// order, so that a search passes over a run that lies too far as a whole.
// Built once for a series (one pass over its points), it holds one bound per
// kBlock points.
class TPointBlocks {
  public:
    static constexpr std::size_t kBlock = 256;
    struct TBounds {
        double xMin, xMax, yMin, yMax;
    };

    TPointBlocks() = default;
    explicit TPointBlocks(std::span<const TSeriesPoint> points);

    std::size_t Count() const { return bounds_.size(); }
    const TBounds& operator[](std::size_t block) const { return bounds_[block]; }

  private:
    std::vector<TBounds> bounds_;
};

// The point nearest to the pixel position (px, py), by distance in pixels,
// among the points no further than `reach` pixels from it; nothing when there
// is none. `blocks` are those of `points`. The points are in ascending x and
// xMap must map larger x to larger pixels: the search starts where px falls
// among the x values (a binary search) and walks outwards over the blocks in
// both directions while a block's columns could still hold a nearer point,
// reading the points only of the blocks whose bounds come near enough. On
// equal distances the point stored first wins.
std::optional<TNearestPoint> NearestPoint(std::span<const TSeriesPoint> points,
                                          const TPointBlocks& blocks, const TAxisMap& xMap,
                                          const TAxisMap& yMap, double px, double py, double reach);
