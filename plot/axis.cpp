#include "plot/axis.h"

#include <charconv>
#include <cmath>

namespace {

// 10^n, exact for the powers a double holds exactly (up to 10^22).
double PowerOfTen(int n) {
    double p = 1.0;
    const int count = n < 0 ? -n : n;
    if (count > 22) return std::pow(10.0, n);
    for (int i = 0; i < count; ++i) p *= 10.0;
    return n < 0 ? 1.0 / p : p;
}

// No tick is placed where the multiples of the step can no longer be told
// apart, nor more of them than any axis could show.
constexpr double kMaxTickIndex = 1e15;
constexpr double kMaxTicks = 1000.0;

}  // namespace

TAxisMap::TAxisMap(TRange values, double pixelAtMin, double pixelAtMax)
    : v0_(values.min), p0_(pixelAtMin) {
    const double span = values.max - values.min;
    scale_ = span != 0.0 ? (pixelAtMax - pixelAtMin) / span : 0.0;
}

double TAxisMap::ToValue(double pixel) const {
    return scale_ != 0.0 ? v0_ + (pixel - p0_) / scale_ : v0_;
}

TRange ShownRange(TRange data) {
    if (data.max > data.min) return data;
    const double v = data.min;
    if (!std::isfinite(v)) return {0.0, 1.0};
    const double half = v == 0.0 ? 1.0 : std::fabs(v) * 0.1;
    return {v - half, v + half};
}

double TTickStep::Value() const {
    return exponent < 0 ? mantissa / PowerOfTen(-exponent) : mantissa * PowerOfTen(exponent);
}

TTickStep TickStep(double span, int maxIntervals) {
    if (!(span > 0.0) || !std::isfinite(span) || maxIntervals < 1) return {};
    const double raw = span / maxIntervals;
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    for (int pass = 0; pass < 2; ++pass, ++exponent) {
        for (const int mantissa : {1, 2, 5}) {
            const TTickStep step{mantissa, exponent};
            // A rounding error above the exact quotient still takes the step:
            // a span of 10 in 10 parts gets 1, not 2.
            if (step.Value() >= raw * (1.0 - 1e-12)) return step;
        }
    }
    return {1, exponent};
}

TTickStep CoarserTickStep(TTickStep step) {
    if (!step.Valid()) return {};
    if (step.mantissa == 1) return {2, step.exponent};
    if (step.mantissa == 2) return {5, step.exponent};
    return {1, step.exponent + 1};
}

std::vector<double> TickValues(TRange range, TTickStep step) {
    std::vector<double> ticks;
    if (!step.Valid()) return ticks;
    const double s = step.Value();
    // A tick that lies a rounding error outside the range still marks its end.
    const double first = std::ceil(range.min / s - 1e-9);
    const double last = std::floor(range.max / s + 1e-9);
    if (!(std::fabs(first) <= kMaxTickIndex && std::fabs(last) <= kMaxTickIndex)) return ticks;
    if (!(last - first < kMaxTicks)) return ticks;
    const auto kFirst = static_cast<std::int64_t>(first);
    const auto kLast = static_cast<std::int64_t>(last);
    for (std::int64_t k = kFirst; k <= kLast; ++k) {
        // Multiples of a decimal step: the integer count of step mantissas
        // scaled by the power of ten, so 3 × 0.1 gives 0.3, not 0.30000000000000004.
        const double units = static_cast<double>(k * step.mantissa);
        ticks.push_back(step.exponent < 0 ? units / PowerOfTen(-step.exponent)
                                          : units * PowerOfTen(step.exponent));
    }
    return ticks;
}

std::string TickLabel(double value, TTickStep step, std::string_view decimalSeparator) {
    char buffer[64];
    const int decimals = step.exponent < 0 ? -step.exponent : 0;
    std::to_chars_result written{};
    if (decimals <= 15 && std::fabs(value) < 1e15) {
        written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                decimals);
    } else {
        written =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    }
    std::string text(buffer, written.ptr);
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') {
        text.erase(0, 1);
    }
    if (const auto point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, decimalSeparator);
    }
    return text;
}
