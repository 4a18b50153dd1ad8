// The series store: x order by the insertion rule, ranges, equal-axes points.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "results/flight.h"
#include "results/series.h"

namespace {

std::vector<double> Xs(const TSeriesData& s) {
    std::vector<double> out;
    for (const auto& p : s.Points()) out.push_back(p.x);
    return out;
}

std::vector<double> Ys(const TSeriesData& s) {
    std::vector<double> out;
    for (const auto& p : s.Points()) out.push_back(p.y);
    return out;
}

TEST(SeriesInsertion, AppendsAscendingPoints) {
    TSeriesData s;
    for (int i = 0; i < 100; ++i) s.AddPoint(i, -i, pkBoost);
    ASSERT_EQ(s.Count(), 100u);
    EXPECT_EQ(s[0].x, 0);
    EXPECT_EQ(s[99].x, 99);
    EXPECT_EQ(s[99].y, -99);
}

TEST(SeriesInsertion, PutsEachFallingPointFirst) {
    // As with a launch angle above 90°: the flight is stored from the landing
    // point back to the rail, each point keeping its y and colour.
    TSeriesData s;
    const int n = 10000;
    for (int i = 0; i < n; ++i) s.AddPoint(-i, i, i % 2 ? pkCoast : pkRail);
    ASSERT_EQ(s.Count(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(s[k].x, -(n - 1 - k));
        ASSERT_EQ(s[k].y, n - 1 - k);
        ASSERT_EQ(s[k].kind, (n - 1 - k) % 2 ? pkCoast : pkRail);
    }
}

TEST(SeriesInsertion, EqualXGoesAfterItsEqualsAndYIsNeverCompared) {
    TSeriesData s;
    s.AddPoint(1, 10, pkBoost);
    s.AddPoint(3, 30, pkBoost);
    s.AddPoint(1, 11, pkCoast);   // after the first 1
    s.AddPoint(1, -5, pkDescent);  // after both
    s.AddPoint(3, 31, pkCoast);   // appended: not below the last x
    s.AddPoint(0, 0, pkRail);  // first place
    s.AddPoint(2, 20, pkBoost);    // in the middle
    EXPECT_EQ(Xs(s), (std::vector<double>{0, 1, 1, 1, 2, 3, 3}));
    EXPECT_EQ(Ys(s), (std::vector<double>{0, 10, 11, -5, 20, 30, 31}));
    EXPECT_EQ(s[3].kind, pkDescent);
}

TEST(SeriesInsertion, MixedOrdersStaySorted) {
    // Inserts around the middle, after points have also been put in front.
    TSeriesData s;
    std::vector<double> xs;
    for (int i = 0; i < 2000; ++i) {
        const double x = (i * 7919) % 1000 + (i % 3) * 0.5;
        s.AddPoint(x, i, pkBoost);
        xs.push_back(x);
    }
    std::stable_sort(xs.begin(), xs.end());
    EXPECT_EQ(Xs(s), xs);
}

TEST(SeriesInsertion, ClearEmptiesAndTheSeriesFillsAgain) {
    TSeriesData s;
    for (int i = 0; i < 50; ++i) s.AddPoint(-i, 0, pkBoost);
    s.Clear();
    EXPECT_TRUE(s.Empty());
    EXPECT_FALSE(s.DataRange().has_value());
    s.AddPoint(2, 5, pkBoost);
    s.AddPoint(1, -5, pkBoost);
    EXPECT_EQ(Xs(s), (std::vector<double>{1, 2}));
    const auto r = s.DataRange();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->y.min, -5);
    EXPECT_EQ(r->y.max, 5);
}

// The insertion rule is a stable sort by x of the points in arrival order.
// Compares the store with that reference over mixed sequences: forward,
// backward, back and forth, many equal x, clears, and reads of every kind
// between the additions.
class TReferenceSeries {
  public:
    void Add(double x, double y, TPointKind c) { points_.push_back({x, y, c}); }
    void Clear() { points_.clear(); }
    std::vector<TSeriesPoint> Sorted() const {
        std::vector<TSeriesPoint> out = points_;
        std::stable_sort(out.begin(), out.end(),
                         [](const TSeriesPoint& a, const TSeriesPoint& b) { return a.x < b.x; });
        return out;
    }

  private:
    std::vector<TSeriesPoint> points_;
};

void ExpectSame(const TSeriesData& s, const TReferenceSeries& ref, int round) {
    const std::vector<TSeriesPoint> want = ref.Sorted();
    ASSERT_EQ(s.Count(), want.size()) << "round " << round;
    const auto range = s.DataRange();
    ASSERT_EQ(range.has_value(), !want.empty()) << "round " << round;
    if (want.empty()) return;
    double yMin = want[0].y, yMax = want[0].y;
    for (const auto& p : want) yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
    EXPECT_EQ(range->x.min, want.front().x) << "round " << round;
    EXPECT_EQ(range->x.max, want.back().x) << "round " << round;
    EXPECT_EQ(range->y.min, yMin) << "round " << round;
    EXPECT_EQ(range->y.max, yMax) << "round " << round;
    const auto points = s.Points();
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(points[i].x, want[i].x) << "round " << round << " point " << i;
        ASSERT_EQ(points[i].y, want[i].y) << "round " << round << " point " << i;
        ASSERT_EQ(points[i].kind, want[i].kind) << "round " << round << " point " << i;
    }
}

TEST(SeriesInsertion, MatchesAStableSortOfTheArrivalOrder) {
    std::mt19937 random(20240611);
    TSeriesData s;
    TReferenceSeries ref;
    const TPointKind colours[] = {pkRail, pkBoost, pkCoast, pkDescent};
    int added = 0;  // y is the arrival number: equal x must keep it ascending
    for (int round = 0; round < 300; ++round) {
        const int pattern = static_cast<int>(random() % 6);
        const int n = static_cast<int>(random() % 200);
        const double start = static_cast<double>(random() % 50);
        for (int i = 0; i < n; ++i) {
            double x = 0;
            switch (pattern) {
                case 0:  // forward, with repeats
                    x = start + i / 3;
                    break;
                case 1:  // backward
                    x = start - i;
                    break;
                case 2:  // back and forth
                    x = std::round(20 * std::sin(i * 0.1)) + start;
                    break;
                case 3:  // few distinct x: many equal ones
                    x = static_cast<double>(random() % 4);
                    break;
                case 4:  // anywhere
                    x = static_cast<double>(random() % 1000) / 8;
                    break;
                default:  // forward, then back
                    x = i < n / 2 ? start + i : start + n - i;
            }
            const TPointKind c = colours[random() % 4];
            s.AddPoint(x, added, c);
            ref.Add(x, added, c);
            ++added;
            // Reads of every kind between additions.
            switch (random() % 64) {
                case 0:
                    ASSERT_EQ(s[s.Count() - 1].x, ref.Sorted().back().x) << round;
                    break;
                case 1:
                    ASSERT_EQ(s.DataRange()->x.min, ref.Sorted().front().x) << round;
                    break;
                case 2:
                    ASSERT_EQ(s.Points().front().y, ref.Sorted().front().y) << round;
                    break;
                default:
                    break;
            }
        }
        if (random() % 3 == 0) ExpectSame(s, ref, round);
        if (random() % 8 == 0) {
            s.Clear();
            ref.Clear();
        }
    }
    ExpectSame(s, ref, -1);
}

TEST(SeriesInsertion, DataRangeCountsPointsNotYetInPlace) {
    TSeriesData s;
    s.AddPoint(0, 0, pkBoost);
    s.AddPoint(10, 1, pkBoost);
    s.AddPoint(5, -7, pkBoost);   // waits: neither last nor first
    s.AddPoint(-3, 9, pkCoast);  // waits too, though below every x
    s.AddPoint(12, 2, pkBoost);
    const auto r = s.DataRange();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x.min, -3);
    EXPECT_EQ(r->x.max, 12);
    EXPECT_EQ(r->y.min, -7);
    EXPECT_EQ(r->y.max, 9);
    EXPECT_EQ(Xs(s), (std::vector<double>{-3, 0, 5, 10, 12}));
}

TEST(DataRange, SpansAllPointsOfAllSeriesExactly) {
    TSeriesData a, b, empty;
    a.AddPoint(0.25, 1, pkBoost);
    a.AddPoint(300, -0.9, pkDescent);
    a.AddPoint(100, 1000, pkCoast);
    b.AddPoint(50, 1200, pkBoost);
    b.AddPoint(330, -0.5, pkDescent);
    const auto r = DataRange({&a, &empty, &b});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x.min, 0.25);
    EXPECT_EQ(r->x.max, 330);
    EXPECT_EQ(r->y.min, -0.9);
    EXPECT_EQ(r->y.max, 1200);
    EXPECT_FALSE(DataRange({&empty}).has_value());
}

TEST(EqualAxesPoints, TakeTheLargerOfRangeAndAltitude) {
    struct TCase {
        double range, altitude, v;
    };
    for (const TCase c :
         {TCase{308.3, 1060.8, 1060.8}, TCase{1196, 871, 1196}, TCase{500, 500, 500}}) {
        TSeriesData s;
        s.AddPoint(0.1, 1, pkRail);
        s.AddPoint(c.range, -0.5, pkDescent);
        AddEqualAxesPoints(s, c.range, c.altitude);
        ASSERT_EQ(s.Count(), 4u);
        // Both go to the end, (v, 0) before (v, v), green.
        EXPECT_EQ(s[2].x, c.v);
        EXPECT_EQ(s[2].y, 0);
        EXPECT_EQ(s[3].x, c.v);
        EXPECT_EQ(s[3].y, c.v);
        EXPECT_EQ(s[2].kind, pkEqualAxes);
        EXPECT_EQ(s[3].kind, pkEqualAxes);
        EXPECT_EQ(PointColour(s[2].kind), clGreen);
        EXPECT_EQ(PointColour(s[3].kind), clGreen);
        EXPECT_EQ(s.DataRange()->x.max, c.v);
        EXPECT_EQ(s.DataRange()->y.max, c.v);
        EXPECT_EQ(s.DataRange()->y.min, -0.5);
    }
}

TEST(FlightRecorder, RoutesPointsToTheirSeries) {
    TFlight flight;
    flight.series3.AddPoint(9, 9, pkAltitude);
    TFlightRecorder recorder(flight);
    recorder.OnStart();
    EXPECT_EQ(flight.series3.Count(), 0u);
    recorder.OnPoint({2, 1, 0.01, 1, 2, fpBoost});
    recorder.OnPoint({1, 1, 0.01, 3, 4, fpCoast});
    // A landed stage 1 stays on the altitude line only.
    recorder.OnPoint({1, 2, 0.02, 5, 6, fpLanded});
    EXPECT_EQ(flight.series1.Count(), 1u);
    EXPECT_EQ(flight.series2.Count(), 1u);
    ASSERT_EQ(flight.series3.Count(), 2u);
    EXPECT_EQ(flight.series1[0].kind, pkCoast);
    EXPECT_EQ(flight.series2[0].kind, pkBoost);
    EXPECT_EQ(flight.series3[1].x, 0.02);
    EXPECT_EQ(flight.series3[1].y, 6);
    EXPECT_EQ(PointColour(flight.series3[1].kind), clRed);
}

// ---------------------------------------------------------------- storage

TEST(PointBuffer, KeepsItsPointsThroughGrowthClearsAndMoves) {
    TPointBuffer buffer;
    // Far past the first mapping: many remaps, every point where it was put.
    constexpr std::size_t kCount = 1'000'000;
    for (std::size_t i = 0; i < kCount; ++i) {
        buffer.push_back({static_cast<double>(i), -static_cast<double>(i), pkCoast});
    }
    ASSERT_EQ(buffer.size(), kCount);
    EXPECT_GE(buffer.capacity(), kCount);
    for (std::size_t i = 0; i < kCount; i += 997) ASSERT_EQ(buffer[i].x, static_cast<double>(i));
    EXPECT_EQ(buffer.back().y, -static_cast<double>(kCount - 1));

    // A cleared buffer keeps its room and fills again with new points only.
    const std::size_t room = buffer.capacity();
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.capacity(), room);
    for (std::size_t i = 0; i < kCount; ++i) buffer.push_back({1.5, 2.5, pkDescent});
    for (std::size_t i = 0; i < kCount; i += 997) {
        ASSERT_EQ(buffer[i].x, 1.5);
        ASSERT_EQ(buffer[i].kind, pkDescent);
    }

    TPointBuffer moved(std::move(buffer));
    EXPECT_EQ(moved.size(), kCount);
    EXPECT_EQ(moved[kCount - 1].y, 2.5);
    buffer = std::move(moved);  // moved-from buffers stay usable
    buffer.push_back({3.0, 4.0, pkBoost});
    EXPECT_EQ(buffer.size(), kCount + 1);
    EXPECT_THROW(buffer.reserve(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);
    EXPECT_EQ(buffer.size(), kCount + 1);
}

// Pages of `buffer`'s first `points` points that are in memory.
std::size_t ResidentPages(const TPointBuffer& buffer, std::size_t points) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (points * sizeof(TSeriesPoint) + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    EXPECT_EQ(mincore(const_cast<TSeriesPoint*>(buffer.data()), pages * page, resident.data()), 0);
    return static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(),
                                                  [](unsigned char r) { return (r & 1) != 0; }));
}

// A kept flight is a copy of its series: the copy holds the same points, in
// the same order, also those still waiting to be put in place, and owes
// nothing to the original afterwards.
TEST(PointBuffer, ACopiedSeriesIsEqualAndIndependent) {
    TSeriesData original;
    for (int i = 0; i < 5000; ++i) original.AddPoint(i % 7 == 0 ? -i : i, i * 0.5, pkBoost);
    original.AddPoint(10.5, 1.0, pkCoast);  // waits aside until the next read

    const TSeriesData copy(original);
    ASSERT_EQ(copy.Count(), original.Count());
    const std::vector<TSeriesPoint> before(copy.Points().begin(), copy.Points().end());
    for (std::size_t i = 0; i < copy.Count(); ++i) {
        EXPECT_EQ(copy[i].x, original[i].x) << i;
        EXPECT_EQ(copy[i].y, original[i].y) << i;
        EXPECT_EQ(copy[i].kind, original[i].kind) << i;
    }

    original.Clear();
    original.AddPoint(1.0, 2.0, pkDescent);
    ASSERT_EQ(copy.Count(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(copy[i].x, before[i].x) << i;
}

TEST(PointBuffer, AFewPointsAfterAClearGiveBackTheRestWhenTrimmed) {
    TPointBuffer buffer;
    constexpr std::size_t kCount = 2'000'000;  // 48 MB
    for (std::size_t i = 0; i < kCount; ++i) buffer.push_back({1.0, 2.0, pkBoost});
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t full = kCount * sizeof(TSeriesPoint) / page;
    EXPECT_GE(ResidentPages(buffer, kCount), full);
    // Cleared and filled again to the same size: nothing to give back.
    buffer.clear();
    for (std::size_t i = 0; i < kCount; ++i) buffer.push_back({1.0, 2.0, pkBoost});
    EXPECT_FALSE(buffer.HoldsStale());
    // A small series after the large one keeps only its own room.
    buffer.clear();
    for (std::size_t i = 0; i < 1000; ++i) buffer.push_back({1.0, 2.0, pkBoost});
    EXPECT_TRUE(buffer.HoldsStale());
    EXPECT_GE(ResidentPages(buffer, kCount), full);
    buffer.Trim();
    EXPECT_FALSE(buffer.HoldsStale());
    EXPECT_LE(ResidentPages(buffer, kCount) * page, 2u * 1024 * 1024);
    EXPECT_EQ(buffer[999].y, 2.0);
    // Filled again, the points read back as written, not as the zeros of
    // fresh pages.
    buffer.clear();
    for (std::size_t i = 0; i < kCount; ++i)
        buffer.push_back({3.0, static_cast<double>(i), pkCoast});
    EXPECT_EQ(buffer[kCount - 1].y, static_cast<double>(kCount - 1));
    EXPECT_EQ(buffer[12345].x, 3.0);
}

TEST(PointBuffer, ASeriesReadAfterASmallerRunGivesBackTheRest) {
    TSeriesData s;
    constexpr int kCount = 2'000'000;
    for (int i = 0; i < kCount; ++i) s.AddPoint(i, 0.0, pkBoost);
    s.Clear();
    for (int i = 0; i < 100; ++i) s.AddPoint(i, 1.0, pkBoost);
    const auto points = s.Points();  // the chart reads the new run
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(kCount * sizeof(TSeriesPoint) / page);
    ASSERT_EQ(
        mincore(const_cast<TSeriesPoint*>(points.data()), resident.size() * page, resident.data()),
        0);
    EXPECT_LE(static_cast<std::size_t>(std::count(resident.begin(), resident.end(), 1)) * page,
              2u * 1024 * 1024);
    EXPECT_EQ(points[99].y, 1.0);
}

// ---------------------------------------------------------------- summary

// Every answer of the summary against a plain pass over the points.
void ExpectSummaryAnswers(const TSeriesData& s, std::mt19937& random, int round) {
    const TSeriesSummary& summary = s.Summary();
    const auto points = s.Points();
    const std::size_t n = points.size();
    ASSERT_EQ(summary.Covered(), n) << round;
    ASSERT_EQ(summary.BlockX().size(), (n + TSeriesSummary::kBlock - 1) / TSeriesSummary::kBlock);
    for (std::size_t b = 0; b < summary.BlockX().size(); ++b) {
        ASSERT_EQ(summary.BlockX()[b], points[b * TSeriesSummary::kBlock].x) << round;
    }
    if (n == 0) return;
    for (int q = 0; q < 200; ++q) {
        std::size_t from = random() % n, to = random() % n;
        if (from > to) std::swap(from, to);
        ++to;
        double lo = points[from].y, hi = points[from].y;
        for (std::size_t i = from; i < to; ++i)
            lo = std::min(lo, points[i].y), hi = std::max(hi, points[i].y);
        const auto r = summary.YRange(points, from, to);
        ASSERT_EQ(r.min, lo) << round << ": " << from << ".." << to;
        ASSERT_EQ(r.max, hi) << round << ": " << from << ".." << to;
        std::size_t change = from + 1;
        while (change < to && points[change].kind == points[change - 1].kind) ++change;
        ASSERT_EQ(summary.NextColourChange(from, to), std::min(change, to))
            << round << ": " << from << ".." << to;
    }
}

TEST(SeriesSummary, FollowsPointsAddedAnywhereAndClears) {
    std::mt19937 random(4711);
    TSeriesData s;
    const TPointKind colours[] = {pkRail, pkBoost, pkCoast, pkDescent};
    for (int round = 0; round < 60; ++round) {
        // Forward runs make long blocks; points in front and in the middle
        // move the points the summary already covers.
        const int pattern = static_cast<int>(random() % 4);
        const int n = static_cast<int>(random() % 3000);
        const double base = static_cast<double>(random() % 100);
        for (int i = 0; i < n; ++i) {
            double x = 0;
            switch (pattern) {
                case 0:  // forward
                    x = base + i * 0.01;
                    break;
                case 1:  // falling: each point in front
                    x = base - i * 0.01;
                    break;
                case 2:  // between the points stored
                    x = static_cast<double>(random() % 10000) / 50;
                    break;
                default:  // mostly forward, now and then one behind
                    x = base + (random() % 50 == 0 ? -1.0 : i * 0.01);
            }
            const double y = std::sin(i * 0.05) * 100 + static_cast<double>(random() % 7);
            s.AddPoint(x, y, colours[(i / (1 + pattern * 40)) % 4]);
            if (random() % 500 == 0) s.Summary();  // built part way, then outdated
        }
        ExpectSummaryAnswers(s, random, round);
        if (random() % 6 == 0) s.Clear();
    }
}

TEST(SeriesSummary, ANotANumberYMarksItsRanges) {
    TSeriesData s;
    for (int i = 0; i < 200; ++i) {
        s.AddPoint(i, i == 77 ? std::numeric_limits<double>::quiet_NaN() : i, pkBoost);
    }
    const auto points = s.Points();
    for (const auto& [from, to] :
         {std::pair<std::size_t, std::size_t>{0, 200}, {70, 80}, {60, 140}}) {
        EXPECT_TRUE(std::isnan(s.Summary().YRange(points, from, to).min)) << from;
        EXPECT_TRUE(std::isnan(s.Summary().YRange(points, from, to).max)) << from;
    }
    EXPECT_EQ(s.Summary().YRange(points, 78, 200).min, 78);
    EXPECT_EQ(s.Summary().YRange(points, 0, 77).max, 76);
}

}  // namespace
