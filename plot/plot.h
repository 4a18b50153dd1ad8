#pragma once
// Drawing a line series into a block of pixels. Pure: the chart widget hands
// in the pixels of an image, tests a plain buffer.
//
// A series of millions of points is drawn in one pass over its visible
// points: the segments that fall in one pixel column, one after another and
// in one colour, are drawn as the single vertical span they cover together.
// The picture is the very one that drawing every segment gives (see
// DrawLineSeries).

#include <cstddef>
#include <cstdint>
#include <span>

#include "results/pointkind.h"
#include "plot/axis.h"
#include "results/series.h"

// Pixels 0xAARRGGBB, rows from the top, `stride` pixels from one row to the next.
struct TPixelBuffer {
    std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

struct TPixel {
    std::int64_t x;
    std::int64_t y;
};

// 0x00BBGGRR to an opaque 0xAARRGGBB.
constexpr std::uint32_t PixelColour(TPlotColour colour) {
    const std::uint32_t c = colour;
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// The colour a stored point is drawn in: that of its kind.
constexpr TPlotColour PointColour(const TSeriesPoint& point) {
    return PointColour(point.kind);
}

// An 0xAARRGGBB colour (a QRgb) to 0x00BBGGRR, its alpha dropped.
constexpr TPlotColour PlotColour(std::uint32_t pixel) {
    return static_cast<TPlotColour>((pixel & 0xFFu) << 16 | (pixel & 0xFF00u) |
                                    (pixel >> 16 & 0xFFu));
}

// Sets the pixels of the segment from a to b that lie in the buffer: along
// the longer direction one pixel per row or column, across it the pixel
// nearest to the exact line (halves rounded up). Both ends are set, a
// segment of no length sets its one pixel, and b to a sets the same pixels
// as a to b. Clipping only leaves out pixels: the pixels set are those of
// the whole segment that fall inside.
void DrawSegment(const TPixelBuffer& buffer, TPixel a, TPixel b, std::uint32_t colour);

enum TSegmentMode : std::uint8_t {
    smJoinColumns,   // the runs of segments inside one pixel column drawn as one span
    smEverySegment,  // every segment drawn on its own (the reference picture)
};

// Draws a line series: the points in their stored order (ascending x), each
// segment from a point to the next in the colour of the later one; a series
// of fewer than two points draws nothing. xMap takes x to pixel columns (0 is
// the first column, increasing to the right), yMap takes y to pixel rows.
// Points are placed on the nearest pixel; segments running out of the buffer
// are drawn up to its edge. Both modes give the same pixels. Returns the
// number of segments and spans drawn.
std::size_t DrawLineSeries(const TPixelBuffer& buffer, std::span<const TSeriesPoint> points,
                           const TAxisMap& xMap, const TAxisMap& yMap,
                           TSegmentMode mode = smJoinColumns);
// The same picture from a stored series. In smJoinColumns the series'
// summary answers for the many points of a pixel column, so that the time
// depends on the number of pixel columns and colour changes shown rather
// than on the number of points.
std::size_t DrawLineSeries(const TPixelBuffer& buffer, const TSeriesData& series,
                           const TAxisMap& xMap, const TAxisMap& yMap,
                           TSegmentMode mode = smJoinColumns);
// The same line with every segment in one colour (a kept flight's tint):
// the picture of the points drawn segment by segment in that colour.
std::size_t DrawLineSeries(const TPixelBuffer& buffer, const TSeriesData& series,
                           const TAxisMap& xMap, const TAxisMap& yMap, TPlotColour tint);
