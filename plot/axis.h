#pragma once
// The mapping of axis values to pixels and the placing of the axis ticks.
// Pure: the chart widget draws from these, tests check them without a screen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "results/range.h"

// A linear map from axis values to pixel positions: the value `values.min`
// lands on pixelAtMin and `values.max` on pixelAtMax. The pixels may run
// either way (the left axis grows upwards, pixels grow downwards).
class TAxisMap {
  public:
    TAxisMap() = default;
    TAxisMap(TRange values, double pixelAtMin, double pixelAtMax);

    double ToPixel(double value) const { return p0_ + (value - v0_) * scale_; }
    // The value at a pixel position; the range's lower end when the range
    // has no extent in pixels.
    double ToValue(double pixel) const;
    // Pixels per unit of value; negative when pixels run against the values.
    double Scale() const { return scale_; }

  private:
    double v0_ = 0.0;
    double p0_ = 0.0;
    double scale_ = 0.0;
};

// The range an axis shows for its data: the data range itself, nothing added
// at either end; when all the values are one (no extent) a range around that
// value, so the line still has an axis to sit on.
TRange ShownRange(TRange data);

// The distance between two ticks: mantissa (1, 2 or 5) times a power of ten.
struct TTickStep {
    int mantissa = 0;
    int exponent = 0;

    double Value() const;
    bool Valid() const { return mantissa > 0; }
};

// The smallest round step that cuts `span` into at most maxIntervals parts;
// an invalid step when span is not a positive finite number.
TTickStep TickStep(double span, int maxIntervals);

// The next round step up: 1, 2, 5, then 10 and so on.
TTickStep CoarserTickStep(TTickStep step);

// The multiples of the step that lie in the range, ascending; none when the
// step is invalid or the range too far from zero for its step to be told.
std::vector<double> TickValues(TRange range, TTickStep step);

// The label of a tick: as many decimals as the step needs, the given decimal
// separator, no sign on zero.
std::string TickLabel(double value, TTickStep step, std::string_view decimalSeparator);
