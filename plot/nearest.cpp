/*
 * Finds the point of a line nearest to a pixel position within a reach. For points in ascending x,
 * a binary search on x picks a starting run. The search then walks outwards run by run, pruning
 * any run whose pixel bounding box, from the summary's y range, is further than the best found. A
 * series in flight order is scanned point by point instead.
 */
#include "plot/nearest.h"

#include <algorithm>
#include <cmath>

namespace {

// How far a position is from the interval between two pixel positions; no
// distance when an end is not a number (a run holding a NaN y is read).
double Outside(double at, double a, double b) {
    const double low = std::min(a, b), high = std::max(a, b);
    return at < low ? low - at : at > high ? at - high : 0.0;
}

}  // namespace

std::optional<TNearestPoint> NearestPoint(std::span<const TSeriesPoint> points,
                                          const TSeriesSummary& summary, const TAxisMap& xMap,
                                          const TAxisMap& yMap, double px, double py,
                                          double reach) {
    // The summary must cover every point. A NaN reach fails the >= test and returns nothing.
    if (points.empty() || summary.Covered() != points.size() || !(reach >= 0.0) ||
        !std::isfinite(px) || !std::isfinite(py))
        return std::nullopt;
    const double x = xMap.ToValue(px);
    const auto from = std::lower_bound(points.begin(), points.end(), x,
                                       [](const TSeriesPoint& p, double v) { return p.x < v; });
    // An x beyond the last point gives end(), so it is clamped to the last index.
    const std::size_t middle =
        std::min(static_cast<std::size_t>(from - points.begin()), points.size() - 1);
    const std::size_t start = middle / kNearestRun;
    const std::size_t runs = (points.size() + kNearestRun - 1) / kNearestRun;

    std::optional<std::size_t> best;
    // Starting at reach squared means only points within reach can win.
    double best2 = reach * reach;  // squared distance of the best so far, or the reach
    double bestDistance = reach;
    // Whether run r's columns could still hold a point within the best
    // distance; its points are read when its bounds come near enough.
    const auto visit = [&](std::size_t r) {
        const std::size_t first = r * kNearestRun;
        const std::size_t last = std::min(points.size(), first + kNearestRun);
        const double dx =
            Outside(px, xMap.ToPixel(points[first].x), xMap.ToPixel(points[last - 1].x));
        // Returning false stops this direction: x ascends, so later runs lie at least this far off
        // in x. A NaN dx also stops.
        if (!(dx <= bestDistance)) return false;
        const TSeriesSummary::TYRange yRange = summary.YRange(points, first, last);
        const double dy = Outside(py, yMap.ToPixel(yRange.min), yMap.ToPixel(yRange.max));
        // A run near in x but too far in y is skipped without stopping the walk, because the next
        // run may still be near.
        if (!(dx * dx + dy * dy <= best2)) return true;
        for (std::size_t i = first; i < last; ++i) {
            const double ix = xMap.ToPixel(points[i].x) - px;
            const double iy = yMap.ToPixel(points[i].y) - py;
            const double d2 = ix * ix + iy * iy;
            // Runs are visited out of index order, so ties are settled explicitly by the lower
            // index.
            if (d2 < best2 || (d2 == best2 && (!best || i < *best))) {
                best = i;
                best2 = d2;
                bestDistance = std::sqrt(d2);
            }
        }
        return true;
    };
    // Forward from the start run, including it.
    for (std::size_t r = start; r < runs; ++r)
        if (!visit(r)) break;
    // Then backward, from the run just before the start.
    for (std::size_t r = start; r-- > 0;)
        if (!visit(r)) break;
    if (!best) return std::nullopt;
    return TNearestPoint{*best, bestDistance};
}

std::optional<TNearestPoint> NearestPoint(const TSeriesData& series, const TAxisMap& xMap,
                                          const TAxisMap& yMap, double px, double py,
                                          double reach) {
    // Points in flight order are not sorted by x, so the binary search cannot be used.
    if (!series.InFlightOrder())
        return NearestPoint(series.Points(), series.Summary(), xMap, yMap, px, py, reach);
    std::optional<TNearestPoint> best;
    const auto points = series.Points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double distance =
            std::hypot(xMap.ToPixel(points[i].x) - px, yMap.ToPixel(points[i].y) - py);
        // The strict < keeps the first stored point on equal distances.
        if (distance <= reach && (!best || distance < best->distance)) best = {i, distance};
    }
    return best;
}
