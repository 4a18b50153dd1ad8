#include "plot/nearest.h"

#include <algorithm>
#include <cmath>

std::optional<TNearestPoint> NearestPoint(std::span<const TSeriesPoint> points,
                                          const TAxisMap& xMap, const TAxisMap& yMap, double px,
                                          double py, double reach) {
    if (points.empty() || !(reach >= 0.0) || !std::isfinite(px) || !std::isfinite(py))
        return std::nullopt;
    const double x = xMap.ToValue(px);
    const auto from = std::lower_bound(points.begin(), points.end(), x,
                                       [](const TSeriesPoint& p, double v) { return p.x < v; });
    const std::size_t middle = static_cast<std::size_t>(from - points.begin());

    std::optional<TNearestPoint> best;
    double bestDistance = reach;
    // Whether point i is nearer than the best so far; false once its column
    // alone is further, which ends the walk in that direction.
    const auto consider = [&](std::size_t i) {
        const TSeriesPoint& p = points[i];
        const double dx = std::fabs(xMap.ToPixel(p.x) - px);
        if (!(dx <= bestDistance)) return false;
        const double dy = yMap.ToPixel(p.y) - py;
        const double distance = std::sqrt(dx * dx + dy * dy);
        const bool nearer =
            best ? distance < bestDistance || (distance == bestDistance && i < best->index)
                 : distance <= bestDistance;
        if (nearer) {
            best = TNearestPoint{i, distance};
            bestDistance = distance;
        }
        return true;
    };
    for (std::size_t i = middle; i < points.size(); ++i)
        if (!consider(i)) break;
    for (std::size_t i = middle; i-- > 0;)
        if (!consider(i)) break;
    return best;
}
