// The drawing of the lines into pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plot/axis.h"
#include "plot/plot.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------- pixels

// A buffer of pixels with a frame of untouched pixels around the part that
// is drawn into, so that drawing outside the part shows.
class TCanvas {
  public:
    static constexpr int kFrame = 8;
    static constexpr std::uint32_t kBlank = 0x00000000u;

    TCanvas(int width, int height)
        : width_(width),
          height_(height),
          pixels_(static_cast<std::size_t>((width + 2 * kFrame) * (height + 2 * kFrame)), kBlank) {}

    TPixelBuffer Buffer() {
        return {pixels_.data() + kFrame * Stride() + kFrame, width_, height_, Stride()};
    }
    std::uint32_t At(int x, int y) const {
        return pixels_[static_cast<std::size_t>((y + kFrame) * Stride() + x + kFrame)];
    }
    bool FrameUntouched() const {
        for (int y = -kFrame; y < height_ + kFrame; ++y) {
            for (int x = -kFrame; x < width_ + kFrame; ++x) {
                const bool inside = x >= 0 && x < width_ && y >= 0 && y < height_;
                if (!inside && At(x, y) != kBlank) return false;
            }
        }
        return true;
    }
    std::vector<TPixel> Set() const {
        std::vector<TPixel> set;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (At(x, y) != kBlank) set.push_back({x, y});
            }
        }
        return set;
    }
    bool operator==(const TCanvas& other) const { return pixels_ == other.pixels_; }

  private:
    std::ptrdiff_t Stride() const { return width_ + 2 * kFrame; }

    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

bool SamePixels(const std::vector<TPixel>& a, const std::vector<TPixel>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    }
    return true;
}

constexpr std::uint32_t kInk = 0xFF102030u;

TEST(Segment, SetsThePixelsNearestTheLineWithBothEnds) {
    TCanvas forward(8, 8), backward(8, 8);
    DrawSegment(forward.Buffer(), {0, 0}, {4, 2}, kInk);
    DrawSegment(backward.Buffer(), {4, 2}, {0, 0}, kInk);
    // y = x / 2, halves rounded up.
    const std::vector<TPixel> expected{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    EXPECT_TRUE(SamePixels(forward.Set(), expected));
    EXPECT_TRUE(forward == backward);

    TCanvas dot(4, 4);
    DrawSegment(dot.Buffer(), {2, 1}, {2, 1}, kInk);
    EXPECT_TRUE(SamePixels(dot.Set(), {{2, 1}}));

    TCanvas steep(8, 8);
    DrawSegment(steep.Buffer(), {1, 6}, {3, 0}, kInk);
    EXPECT_TRUE(SamePixels(steep.Set(), {{3, 0}, {3, 1}, {2, 2}, {2, 3}, {2, 4}, {1, 5}, {1, 6}}));
}

// A segment cut by the buffer's edges sets exactly the pixels of the whole
// segment that fall inside, and none outside.
TEST(Segment, ClippingOnlyLeavesPixelsOut) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> coordinate(-60, 90);
    constexpr int kLeft = 20, kTop = 10, kWidth = 25, kHeight = 15;
    for (int i = 0; i < 400; ++i) {
        const TPixel a{coordinate(random), coordinate(random)};
        const TPixel b{coordinate(random), coordinate(random)};
        TCanvas whole(160, 160), part(kWidth, kHeight);
        DrawSegment(whole.Buffer(), {a.x + 60, a.y + 60}, {b.x + 60, b.y + 60}, kInk);
        DrawSegment(part.Buffer(), {a.x - kLeft, a.y - kTop}, {b.x - kLeft, b.y - kTop}, kInk);
        ASSERT_TRUE(part.FrameUntouched()) << i;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(part.At(x, y), whole.At(x + kLeft + 60, y + kTop + 60))
                    << "segment " << i << " at " << x << ", " << y;
            }
        }
    }
}

// ---------------------------------------------------------------- lines

// A map that puts value v on pixel v.
TAxisMap Identity(int pixels) {
    return TAxisMap({0.0, pixels - 1.0}, 0.0, pixels - 1.0);
}

TEST(LineSeries, EachSegmentTakesTheColourOfItsLaterPoint) {
    // Yellow, red, blue: the segment into the red point is red, into the
    // blue point blue; the yellow first point draws nothing by itself.
    const std::vector<TSeriesPoint> points{{0, 0, pkRail}, {10, 0, pkBoost}, {20, 10, pkCoast}};
    TCanvas canvas(21, 11);
    DrawLineSeries(canvas.Buffer(), points, Identity(21), Identity(11));
    EXPECT_EQ(canvas.At(0, 0), PixelColour(clRed));
    EXPECT_EQ(canvas.At(5, 0), PixelColour(clRed));
    EXPECT_EQ(canvas.At(15, 5), PixelColour(clBlue));
    EXPECT_EQ(canvas.At(20, 10), PixelColour(clBlue));
    EXPECT_EQ(PixelColour(clGreen), 0xFF008000u);
    EXPECT_EQ(PixelColour(clYellow), 0xFFFFFF00u);
    // Back from a pixel (a QRgb) to the plot colour, the alpha dropped.
    EXPECT_EQ(PlotColour(PixelColour(clYellow) & 0x00FFFFFFu), clYellow);
    EXPECT_EQ(PlotColour(0x80123456u), static_cast<TPlotColour>(0x00563412u));

    TCanvas single(21, 11);
    EXPECT_EQ(DrawLineSeries(single.Buffer(), {{{5, 5, pkBoost}}}, Identity(21), Identity(11)), 0u);
    EXPECT_TRUE(single.Set().empty());
}

// A path kept in flight order turns back in x: it is drawn as flown, the
// way back at its own height, not sorted into vertical strokes; joined or
// segment by segment, the same pixels; its range covers both ways.
TEST(LineSeries, APathInFlightOrderIsDrawnAsFlown) {
    TSeriesData path;
    path.SetFlightOrder(true);
    for (int x = 0; x <= 40; ++x) path.AddPoint(x, 2, pkBoost);     // out, low
    for (int x = 40; x >= 0; --x) path.AddPoint(x, 12, pkDescent);  // back, high
    ASSERT_EQ(path.Count(), 82u);
    EXPECT_EQ(path[41].x, 40);
    EXPECT_EQ(path[81].x, 0);
    EXPECT_EQ(path.DataRange()->x.min, 0);
    EXPECT_EQ(path.DataRange()->x.max, 40);
    EXPECT_EQ(path.DataRange()->y.max, 12);
    TCanvas joined(41, 15), every(41, 15);
    DrawLineSeries(joined.Buffer(), path, Identity(41), Identity(15));
    DrawLineSeries(every.Buffer(), path, Identity(41), Identity(15), smEverySegment);
    EXPECT_TRUE(joined == every);
    for (const int x : {5, 20, 35}) {
        EXPECT_EQ(joined.At(x, 2), PixelColour(clRed)) << x;
        EXPECT_EQ(joined.At(x, 12), PixelColour(clGreen)) << x;
        EXPECT_EQ(joined.At(x, 7), TCanvas::kBlank) << x;  // nothing between the ways
    }
    TCanvas tinted(41, 15);
    DrawLineSeries(tinted.Buffer(), path, Identity(41), Identity(15), clBlue);
    EXPECT_EQ(tinted.At(20, 12), PixelColour(clBlue));
    EXPECT_EQ(tinted.At(20, 7), TCanvas::kBlank);
}

// Segments that cross the edges of the visible ranges are drawn up to the
// edge, however far their points lie.
TEST(LineSeries, SegmentsCrossingTheEdgesAreDrawnToThem) {
    // Zoomed into x in [100, 119] and y in [0, 19]: a horizontal line whose
    // points lie far left and right, a vertical one from far below to far above.
    const TAxisMap xMap({100.0, 119.0}, 0.0, 19.0);
    const TAxisMap yMap({0.0, 19.0}, 19.0, 0.0);
    const std::vector<TSeriesPoint> across{{-5000.0, 4.0, pkBoost}, {9000.0, 4.0, pkCoast}};
    const std::vector<TSeriesPoint> upwards{
        {0.0, 0.0, pkBoost}, {110.0, -1e15, pkBoost}, {110.0, 1e15, pkDescent}, {500.0, 3.0, pkBoost}};
    TCanvas canvas(20, 20);
    DrawLineSeries(canvas.Buffer(), across, xMap, yMap);
    DrawLineSeries(canvas.Buffer(), upwards, xMap, yMap);
    for (int x = 0; x < 20; ++x) {
        if (x != 10) {
            EXPECT_EQ(canvas.At(x, 15), PixelColour(clBlue)) << x;
        }
    }
    for (int y = 0; y < 20; ++y) EXPECT_EQ(canvas.At(10, y), PixelColour(clGreen)) << y;
    EXPECT_TRUE(canvas.FrameUntouched());

    // A diagonal through the buffer from points 10^12 pixels away on
    // either side still lands on the diagonal.
    TCanvas diagonal(30, 30);
    const std::vector<TSeriesPoint> far{{-1e12, -1e12, pkBoost}, {1e12, 1e12, pkBoost}};
    DrawLineSeries(diagonal.Buffer(), far, Identity(30), TAxisMap({0.0, 29.0}, 0.0, 29.0));
    EXPECT_EQ(diagonal.Set().size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(diagonal.At(i, i), PixelColour(clRed)) << i;
}

TEST(LineSeries, APointThatIsNotANumberBreaksTheLineOnly) {
    const std::vector<TSeriesPoint> points{
        {0, 2, pkBoost}, {4, 2, pkBoost}, {5, kNan, pkBoost}, {6, 2, pkCoast}, {10, 2, pkCoast}};
    TCanvas canvas(11, 5);
    DrawLineSeries(canvas.Buffer(), points, Identity(11), Identity(5));
    EXPECT_EQ(canvas.At(2, 2), PixelColour(clRed));
    EXPECT_EQ(canvas.At(5, 2), TCanvas::kBlank);
    EXPECT_EQ(canvas.At(8, 2), PixelColour(clBlue));
}

// Runs of segments in one column drawn as one span give the very pixels of
// every segment drawn on its own; and so do the columns drawn from the
// summary of a stored series.
class JoinedColumns : public testing::Test {
  protected:
    static void ExpectSamePicture(const TSeriesData& data, const TAxisMap& xMap,
                                  const TAxisMap& yMap, int width, int height,
                                  bool alsoPointByPoint = true) {
        const auto points = data.Points();
        TCanvas summed(width, height), every(width, height);
        const std::size_t fromSummary = DrawLineSeries(summed.Buffer(), data, xMap, yMap);
        const std::size_t segments =
            DrawLineSeries(every.Buffer(), points, xMap, yMap, smEverySegment);
        EXPECT_TRUE(summed.FrameUntouched());
        EXPECT_LE(fromSummary, segments);
        ExpectSamePixels(summed, every, width, height);

        // A kept flight's line: every segment in one tint, from the summary,
        // is the picture of the points made all of one colour drawn segment
        // by segment.
        constexpr TPlotColour kTint = PointColour(pkCoast);
        std::vector<TSeriesPoint> tinted(points.begin(), points.end());
        for (TSeriesPoint& p : tinted) p.kind = pkCoast;
        TCanvas tintSummed(width, height), tintEvery(width, height);
        DrawLineSeries(tintSummed.Buffer(), data, xMap, yMap, kTint);
        DrawLineSeries(tintEvery.Buffer(), tinted, xMap, yMap, smEverySegment);
        ExpectSamePixels(tintSummed, tintEvery, width, height);
        if (alsoPointByPoint) {
            TCanvas joined(width, height);
            const std::size_t spans =
                DrawLineSeries(joined.Buffer(), points, xMap, yMap, smJoinColumns);
            EXPECT_EQ(spans, fromSummary);
            ExpectSamePixels(joined, every, width, height);
        }
    }
    static void ExpectSamePicture(const std::vector<TSeriesPoint>& points, const TAxisMap& xMap,
                                  const TAxisMap& yMap, int width, int height) {
        TSeriesData data;
        for (const TSeriesPoint& p : points) data.AddPoint(p.x, p.y, p.kind);
        ExpectSamePicture(data, xMap, yMap, width, height);
    }

  private:
    static void ExpectSamePixels(const TCanvas& a, const TCanvas& b, int width, int height) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(a.At(x, y), b.At(x, y)) << "at " << x << ", " << y;
            }
        }
    }
};

TEST_F(JoinedColumns, ColourChangesInsideOneColumn) {
    // Column 2 holds a zigzag whose colour changes four times, with spans
    // that overlap: each later run must paint over the earlier ones exactly
    // where it reaches, as the segments would.
    const std::vector<TSeriesPoint> points{
        {0.0, 1.0, pkRail}, {1.0, 3.0, pkRail}, {2.0, 2.0, pkBoost},    {2.1, 9.0, pkBoost},
        {2.2, 4.0, pkBoost},    {2.3, 12.0, pkCoast},  {2.35, 6.0, pkCoast},  {2.4, 8.0, pkBoost},
        {2.45, 3.0, pkBoost},   {2.5, 5.0, pkBoost},    {2.6, 14.0, pkDescent}, {2.7, 13.0, pkDescent},
        {3.0, 13.0, pkDescent}, {3.2, 0.0, pkDescent},  {3.4, 13.0, pkCoast},  {5.0, 7.0, pkCoast},
        {5.1, 7.0, pkBoost},    {5.2, 7.0, pkBoost},    {7.0, 15.0, pkDescent},
    };
    ExpectSamePicture(points, Identity(8), TAxisMap({0.0, 15.0}, 15.0, 0.0), 8, 16);
}

TEST_F(JoinedColumns, DenseLinesWholeAndZoomed) {
    // Thousands of points per column, wandering up and down, the colour
    // changing every few dozen points; seen whole, zoomed into the middle
    // (points above, below and beside the buffer) and zoomed very far.
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_int_distribution<int> runLength(1, 600);
    const TPointKind colours[] = {pkRail, pkBoost, pkCoast, pkDescent};
    std::vector<TSeriesPoint> points;
    double y = 0.0;
    int colour = 0, left = runLength(random);
    for (int i = 0; i < 200000; ++i) {
        if (--left == 0) {
            colour = (colour + 1 + static_cast<int>(random() % 3)) % 4;
            left = runLength(random);
        }
        y += step(random);
        points.push_back({i * 0.001, y, colours[colour]});
    }
    TSeriesData data;
    for (const TSeriesPoint& p : points) data.AddPoint(p.x, p.y, p.kind);
    const TDataRange all = *data.DataRange();

    constexpr int kWidth = 64, kHeight = 48;
    {
        SCOPED_TRACE("whole");
        ExpectSamePicture(points, TAxisMap(all.x, 0, kWidth - 1), TAxisMap(all.y, kHeight - 1, 0),
                          kWidth, kHeight);
    }
    {
        SCOPED_TRACE("zoomed");
        const double midY = (all.y.min + all.y.max) / 2;
        const double quarterY = (all.y.max - all.y.min) / 8;
        ExpectSamePicture(points, TAxisMap({90.0, 110.0}, 0, kWidth - 1),
                          TAxisMap({midY - quarterY, midY + quarterY}, kHeight - 1, 0), kWidth,
                          kHeight);
    }
    {
        SCOPED_TRACE("zoomed far");
        const TSeriesPoint& p = points[123456];
        ExpectSamePicture(points, TAxisMap({p.x - 0.002, p.x + 0.002}, 0, kWidth - 1),
                          TAxisMap({p.y - 1e-7, p.y + 1e-7}, kHeight - 1, 0), kWidth, kHeight);
    }
    // Drawn whole, the line costs a few spans per column, not a segment per point.
    TCanvas canvas(kWidth, kHeight);
    const std::size_t drawn = DrawLineSeries(
        canvas.Buffer(), points, TAxisMap(all.x, 0, kWidth - 1), TAxisMap(all.y, kHeight - 1, 0));
    EXPECT_LT(drawn, points.size() / 100);
}

// A flight of six million points seen as the charts show it, zoomed, panned a
// pixel at a time and zoomed beyond the pixels' reach; then with points put
// in front and in the middle after it was drawn.
TEST_F(JoinedColumns, SixMillionPointFlightInEveryView) {
    constexpr std::int64_t kSteps = 6'000'000;
    TSeriesData path;
    for (std::int64_t i = 0; i < kSteps; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(kSteps);
        const TPointKind colour = f < 0.005  ? pkRail
                                  : f < 0.08 ? pkBoost
                                  : f < 0.47 ? pkCoast
                                             : pkDescent;
        path.AddPoint(308.3 * f * f, 1.0 + 4240.0 * f * (1.0 - f) - (f > 0.99 ? 1.9 : 0.0), colour);
    }
    const TDataRange all = *path.DataRange();
    // The summary takes a small share of the points' own memory.
    EXPECT_LT(path.Summary().Bytes(), path.Count() * sizeof(TSeriesPoint) / 10);
    constexpr int kWidth = 673, kHeight = 337;
    const auto yWhole = TAxisMap(all.y, kHeight - 1, 0);
    {
        SCOPED_TRACE("whole");
        ExpectSamePicture(path, TAxisMap(all.x, 0, kWidth - 1), yWhole, kWidth, kHeight);
    }
    // Near the launch the points crowd the columns; the colour changes there.
    for (int shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(testing::Message() << "launch, panned by " << shift);
        const double left = 0.0005 + shift * (0.01 / (kWidth - 1));
        ExpectSamePicture(path, TAxisMap({left, left + 0.01}, 0, kWidth - 1),
                          TAxisMap({0.0, 400.0}, kHeight - 1, 0), kWidth, kHeight);
    }
    for (int shift = -2; shift <= 2; ++shift) {
        SCOPED_TRACE(testing::Message() << "apogee, panned by " << shift);
        const double left = 150.0 + shift * (20.0 / (kWidth - 1));
        ExpectSamePicture(path, TAxisMap({left, left + 20.0}, 0, kWidth - 1),
                          TAxisMap({1000.0, 1070.0}, kHeight - 1, 0), kWidth, kHeight);
    }
    {
        // A y range so narrow that the points of a column lie millions of
        // pixels away: those columns are drawn point by point.
        SCOPED_TRACE("zoomed beyond the pixels");
        ExpectSamePicture(path, TAxisMap({77.0, 77.001}, 0, kWidth - 1),
                          TAxisMap({1060.0, 1060.0 + 1e-6}, kHeight - 1, 0), kWidth, kHeight);
    }
    // Points below every x, then between stored ones, after the summary
    // was built: it must follow them.
    for (int i = 1; i <= 1000; ++i) path.AddPoint(-0.001 * i, 5.0 * (i % 7), pkDescent);
    {
        SCOPED_TRACE("points put in front");
        ExpectSamePicture(path, TAxisMap({-1.0, 0.01}, 0, kWidth - 1),
                          TAxisMap({0.0, 40.0}, kHeight - 1, 0), kWidth, kHeight, false);
    }
    path.AddPoint(100.00001, 3000.0, pkRail);
    path.AddPoint(100.00002, -50.0, pkBoost);
    {
        SCOPED_TRACE("points put in the middle");
        ExpectSamePicture(path, TAxisMap({99.0, 101.0}, 0, kWidth - 1), yWhole, kWidth, kHeight,
                          false);
    }
}

}  // namespace
