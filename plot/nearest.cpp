#include "plot/nearest.h"

#include <algorithm>
#include <cmath>

TPointBlocks::TPointBlocks(std::span<const TSeriesPoint> points) {
    bounds_.reserve((points.size() + kBlock - 1) / kBlock);
    for (std::size_t first = 0; first < points.size(); first += kBlock) {
        const std::size_t last = std::min(points.size(), first + kBlock);
        TBounds b{points[first].x, points[last - 1].x, points[first].y, points[first].y};
        for (std::size_t i = first + 1; i < last; ++i) {
            b.yMin = std::min(b.yMin, points[i].y);
            b.yMax = std::max(b.yMax, points[i].y);
        }
        bounds_.push_back(b);
    }
}

namespace {

// How far a position is from the interval between two pixel positions.
double Outside(double at, double a, double b) {
    const double low = std::min(a, b), high = std::max(a, b);
    return at < low ? low - at : at > high ? at - high : 0.0;
}

}  // namespace

std::optional<TNearestPoint> NearestPoint(std::span<const TSeriesPoint> points,
                                          const TPointBlocks& blocks, const TAxisMap& xMap,
                                          const TAxisMap& yMap, double px, double py,
                                          double reach) {
    if (points.empty() || blocks.Count() * TPointBlocks::kBlock < points.size() ||
        !(reach >= 0.0) || !std::isfinite(px) || !std::isfinite(py))
        return std::nullopt;
    const double x = xMap.ToValue(px);
    const auto from = std::lower_bound(points.begin(), points.end(), x,
                                       [](const TSeriesPoint& p, double v) { return p.x < v; });
    const std::size_t middle =
        std::min(static_cast<std::size_t>(from - points.begin()), points.size() - 1);
    const std::size_t start = middle / TPointBlocks::kBlock;

    std::optional<std::size_t> best;
    double best2 = reach * reach;  // squared distance of the best so far, or the reach
    double bestDistance = reach;
    // Whether block b's columns could still hold a point within the best
    // distance; its points are read when its bounds come near enough.
    const auto visit = [&](std::size_t b) {
        const TPointBlocks::TBounds& bounds = blocks[b];
        const double dx = Outside(px, xMap.ToPixel(bounds.xMin), xMap.ToPixel(bounds.xMax));
        if (!(dx <= bestDistance)) return false;
        const double dy = Outside(py, yMap.ToPixel(bounds.yMin), yMap.ToPixel(bounds.yMax));
        if (!(dx * dx + dy * dy <= best2)) return true;
        const std::size_t first = b * TPointBlocks::kBlock;
        const std::size_t last = std::min(points.size(), first + TPointBlocks::kBlock);
        for (std::size_t i = first; i < last; ++i) {
            const double ix = xMap.ToPixel(points[i].x) - px;
            const double iy = yMap.ToPixel(points[i].y) - py;
            const double d2 = ix * ix + iy * iy;
            if (d2 < best2 || (d2 == best2 && (!best || i < *best))) {
                best = i;
                best2 = d2;
                bestDistance = std::sqrt(d2);
            }
        }
        return true;
    };
    for (std::size_t b = start; b < blocks.Count(); ++b)
        if (!visit(b)) break;
    for (std::size_t b = start; b-- > 0;)
        if (!visit(b)) break;
    if (!best) return std::nullopt;
    return TNearestPoint{*best, bestDistance};
}
