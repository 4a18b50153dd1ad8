// The look-up of the point nearest to the mouse.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "plot/nearest.h"

namespace {

// Every point tried: the reference the search must agree with.
std::optional<TNearestPoint> Scan(const std::vector<TSeriesPoint>& points, const TAxisMap& xMap,
                                  const TAxisMap& yMap, double px, double py, double reach) {
    std::optional<TNearestPoint> best;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dx = xMap.ToPixel(points[i].x) - px;
        const double dy = yMap.ToPixel(points[i].y) - py;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d <= reach && (!best || d < best->distance)) best = TNearestPoint{i, d};
    }
    return best;
}

// The summary a series keeps beside its points.
TSeriesSummary SummaryOf(const std::vector<TSeriesPoint>& points) {
    TSeriesSummary summary;
    summary.Extend(points);
    return summary;
}

// 100 units over 500 pixels on both axes, y upwards.
const TAxisMap kX({0.0, 100.0}, 0.0, 500.0);
const TAxisMap kY({0.0, 100.0}, 500.0, 0.0);

TEST(NearestPoint, AgreesWithTryingEveryPoint) {
    // A dense wavy line with repeated x, a vertical run and a gap: the kinds
    // of lines the charts hold.
    std::vector<TSeriesPoint> points;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    for (int i = 0; i < 4000; ++i) {
        const double x = i < 2000 ? i * 0.02 : 60.0 + (i - 2000) * 0.02;
        points.push_back({x, 50.0 + 30.0 * std::sin(x / 5.0) + jitter(random), pkBoost});
    }
    for (int i = 0; i < 50; ++i) points.push_back({100.0, i * 2.0, pkDescent});
    const TSeriesSummary summary = SummaryOf(points);
    std::uniform_real_distribution<double> pixel(-20.0, 520.0);
    for (int trial = 0; trial < 2000; ++trial) {
        const double px = pixel(random), py = pixel(random);
        for (const double reach : {0.0, 5.0, 16.0, 1000.0}) {
            const auto found = NearestPoint(points, summary, kX, kY, px, py, reach);
            const auto expected = Scan(points, kX, kY, px, py, reach);
            ASSERT_EQ(found.has_value(), expected.has_value()) << px << ", " << py << " " << reach;
            if (!found) continue;
            // Ties may pick another point at the same distance.
            EXPECT_DOUBLE_EQ(found->distance, expected->distance) << px << ", " << py;
        }
    }
}

TEST(NearestPoint, EdgesAndTies) {
    const auto nearest = [](const std::vector<TSeriesPoint>& points, double px, double py,
                            double reach) {
        return NearestPoint(points, SummaryOf(points), kX, kY, px, py, reach);
    };
    const std::vector<TSeriesPoint> none;
    EXPECT_FALSE(nearest(none, 10.0, 10.0, 100.0));
    // Three points on one pixel: the first stored wins.
    const std::vector<TSeriesPoint> same = {
        {10.0, 10.0, pkRail}, {10.0, 10.0, pkBoost}, {10.0, 10.0, pkCoast}};
    const auto first = nearest(same, 50.0, 450.0, 1.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index, 0u);
    EXPECT_EQ(first->distance, 0.0);
    // Beyond the reach, or asked at a position that is not a number: nothing.
    EXPECT_FALSE(nearest(same, 60.0, 450.0, 9.9));
    EXPECT_TRUE(nearest(same, 60.0, 450.0, 10.0));
    EXPECT_FALSE(nearest(same, std::nan(""), 450.0, 10.0));
    // Left and right of every point: the last and the first are found.
    const std::vector<TSeriesPoint> line = {
        {0.0, 0.0, pkBoost}, {50.0, 50.0, pkBoost}, {100.0, 100.0, pkBoost}};
    EXPECT_EQ(nearest(line, -5.0, 500.0, 10.0)->index, 0u);
    EXPECT_EQ(nearest(line, 505.0, 0.0, 10.0)->index, 2u);
    // The summary of other points is refused rather than read past its end.
    EXPECT_FALSE(NearestPoint(line, TSeriesSummary(), kX, kY, 0.0, 500.0, 10.0));
    // On one pixel across two runs, the first point stored still wins.
    std::vector<TSeriesPoint> many(3 * kNearestRun, {10.0, 10.0, pkBoost});
    EXPECT_EQ(nearest(many, 50.0, 450.0, 1.0)->index, 0u);
}

// A path kept in flight order is searched point by point: its way back,
// over the same x, is found as well as its way out.
TEST(NearestPoint, OfAPathInFlightOrder) {
    TSeriesData path;
    path.SetFlightOrder(true);
    for (int x = 0; x <= 100; ++x) path.AddPoint(x, 10, pkBoost);
    for (int x = 100; x >= 0; --x) path.AddPoint(x, 60, pkDescent);
    const TAxisMap xMap(TRange{0, 100}, 0.0, 100.0), yMap(TRange{0, 100}, 100.0, 0.0);
    const auto back = NearestPoint(path, xMap, yMap, 30.2, 40.3, 16.0);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(path[back->index].x, 30);
    EXPECT_EQ(path[back->index].y, 60);
    const auto out = NearestPoint(path, xMap, yMap, 70.0, 88.0, 16.0);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(path[out->index].y, 10);
    EXPECT_FALSE(NearestPoint(path, xMap, yMap, 50.0, 65.0, 3.0).has_value());
}

}  // namespace
