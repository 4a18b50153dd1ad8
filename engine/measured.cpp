/*
 * Compares a computed flight with an altimeter log and fits stage 1's drag coefficient to it.
 * RunFlight feeds TLogComparer points in time order, and each point settles every log sample up to
 * the measured apogee that its time has reached. Comparison must come after the run, because it
 * fills in the samples still open. CompareWithLog wraps one run, and FitCx calls it once per trial
 * coefficient.
 */
#include "engine/measured.h"

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

TLogComparer::TLogComparer(std::span<const TLogSample> log)
    : log_(log), apogee_(MeasuredApogee(log)) {
    if (log.empty()) throw std::invalid_argument("Un relevé de vol vide ne se compare à rien");
}

void TLogComparer::OnPoint(const TFlightPoint& p) {
    // Only stage 1's points are compared; stage 2 is ignored.
    if (p.stage != 1) return;
    const double height = p.z - kStartAltitude;
    if (height > computedApogee_.height) computedApogee_ = TLogSample{p.t, height};
    // previousT_ and previousHeight_ start at 0, which stands for the start at t = 0, so a sample
    // before the first point interpolates from there.
    while (next_ <= apogee_ && log_[next_].t <= p.t) {
        // An exact match takes the step's height. It also keeps the weight below from dividing by
        // zero when the first point and a sample both fall at t = 0.
        if (log_[next_].t == p.t) {
            Add(height);
            continue;
        }
        // Example: previous step 0.10 s at 5 m, this one 0.20 s at 9 m, sample at 0.15 s: w = 0.5,
        // computed height 7 m.
        const double w = (log_[next_].t - previousT_) / (p.t - previousT_);
        Add(previousHeight_ + (height - previousHeight_) * w);
    }
    previousT_ = p.t;
    previousHeight_ = height;
}

void TLogComparer::Add(double computed) {
    const double d = computed - log_[next_].height;
    sum_ += d * d;
    ++next_;
}

TLogComparison TLogComparer::Comparison() {
    // The samples after the flight's last step, at its last height.
    while (next_ <= apogee_) Add(previousHeight_);
    TLogComparison c;
    c.measuredApogee = log_[apogee_].height;
    c.measuredApogeeTime = log_[apogee_].t;
    c.computedApogee = computedApogee_.height;
    c.computedApogeeTime = computedApogee_.t;
    c.apogeeDifference = c.computedApogee - c.measuredApogee;
    c.apogeePercent = 100.0 * c.apogeeDifference / c.measuredApogee;
    c.apogeeTimeDifference = c.computedApogeeTime - c.measuredApogeeTime;
    c.ascentSamples = apogee_ + 1;
    // By here every sample up to the apogee has been added, so the mean is over apogee_ + 1
    // squares.
    c.ascentRms = std::sqrt(sum_ / static_cast<double>(c.ascentSamples));
    return c;
}

std::size_t MeasuredApogee(std::span<const TLogSample> log) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < log.size(); ++i)
        if (log[i].height > log[best].height) best = i;
    return best;
}

TLogComparison CompareWithLog(const TFlightInputs& inputs, std::span<const TLogSample> log,
                              TFlightObserver* also) {
    TLogComparer comparer(log);
    if (also) {
        TBothObservers both(comparer, *also);
        RunFlight(inputs, both);
    } else {
        RunFlight(inputs, comparer);
    }
    return comparer.Comparison();
}

TCxFit FitCx(TFlightInputs inputs, std::span<const TLogSample> log) {
    TCxFit fit;
    std::exception_ptr firstFailure;
    // Each trial counts in fit.flights. A failed flight scores infinity so the search avoids it,
    // and the first failure is kept to rethrow.
    const auto rms = [&](double cx) {
        inputs.cx = cx;
        ++fit.flights;
        try {
            return CompareWithLog(inputs, log).ascentRms;
        } catch (const std::exception&) {
            if (!firstFailure) firstFailure = std::current_exception();
            return std::numeric_limits<double>::infinity();
        }
    };

    // The grid: kGrid points from low to high in equal ratios.
    constexpr int kGrid = 25;
    // Example: (5.0 / 0.05)^(1/24) = 100^(1/24) ≈ 1.211, so each grid point is about 21% above the
    // one before.
    const double ratio = std::pow(kFitCxHigh / kFitCxLow, 1.0 / (kGrid - 1));
    double grid[kGrid];
    int best = 0;
    double bestRms = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kGrid; ++i) {
        // The last point is set to kFitCxHigh itself rather than through pow, which could round
        // past it.
        grid[i] = i == kGrid - 1 ? kFitCxHigh : kFitCxLow * std::pow(ratio, i);
        const double r = rms(grid[i]);
        if (r < bestRms) {
            bestRms = r;
            best = i;
        }
    }
    if (!std::isfinite(bestRms)) std::rethrow_exception(firstFailure);

    // Golden-section search between the best point's neighbours.
    const double invPhi = (std::sqrt(5.0) - 1.0) / 2.0;
    // The bracket spans the best point's neighbours; at either end of the grid it is clamped,
    // leaving one side only.
    double a = grid[best > 0 ? best - 1 : 0];
    double b = grid[best < kGrid - 1 ? best + 1 : kGrid - 1];
    // c and d sit at about 0.382 and 0.618 of [a, b]. Each iteration keeps one of them as the new
    // inner point and flies only the other.
    double c = b - invPhi * (b - a), d = a + invPhi * (b - a);
    double fc = rms(c), fd = rms(d);
    constexpr int kMaxIterations = 200;
    for (int i = 0; i < kMaxIterations && (b - a) > kFitCxTolerance * 0.5 * (a + b); ++i) {
        if (fc <= fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - invPhi * (b - a);
            fc = rms(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + invPhi * (b - a);
            fd = rms(d);
        }
    }
    double cx = 0.5 * (a + b);
    // The grid's best point stands when the search found nothing better.
    if (!(std::fmin(fc, fd) <= bestRms)) cx = grid[best];
    inputs.cx = cx;
    fit.cx = cx;
    // One more flight at the chosen cx gives the reported comparison, and it too is counted.
    fit.comparison = CompareWithLog(inputs, log);
    ++fit.flights;
    return fit;
}
