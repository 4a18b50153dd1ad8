#pragma once
// The drawing vocabulary a run reports its points in: the series, the
// colours and the sink that receives them. Nothing here draws.

#include <cstdint>

// Colours as 0x00BBGGRR.
enum TPlotColour : std::uint32_t {
    clYellow = 0x0000FFFF,  // stage 1 on the rail
    clRed = 0x000000FF,     // powered flight; the altitude-against-time line
    clBlue = 0x00FF0000,    // coast
    clGreen = 0x00008000,   // descent; the equal-axes points
};

// Series1: stage-1 path (x, z); Series2: stage-2 path; Series3: stage-1 z against t.
enum TSeriesId : std::uint8_t { siSeries1, siSeries2, siSeries3 };

struct TPlotPoint {
    TSeriesId series;
    double x;
    double y;
    TPlotColour colour;
};

class TPlotSink {
  public:
    virtual ~TPlotSink() = default;
    virtual void Clear(TSeriesId series) = 0;
    virtual void AddPoint(const TPlotPoint& point) = 0;
};
