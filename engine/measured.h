#pragma once
// A measured flight beside the computed one: an altimeter's heights above
// the pad, by time from lift-off, compared with stage 1's height above its
// own start (z - kStartAltitude) at the same times, and the drag
// coefficient of stage 1 that makes the two agree best over the ascent.

#include <cstddef>
#include <span>

#include "engine/flight.h"

// One sample of a measured flight: seconds since the log's first sample,
// metres above it.
struct TLogSample {
    double t = 0.0;
    double height = 0.0;
};

// The measured and the computed flight side by side. Differences are the
// computed value minus the measured one; the percentage is of the measured
// value.
struct TLogComparison {
    double measuredApogee = 0.0, measuredApogeeTime = 0.0;  // m, s
    double computedApogee = 0.0, computedApogeeTime = 0.0;  // m above the start, s
    double apogeeDifference = 0.0;                          // m
    double apogeePercent = 0.0;                             // % of the measured apogee
    double apogeeTimeDifference = 0.0;                      // s
    // The root-mean-square of computed minus measured height over the
    // ascent: the log's samples up to its apogee, the computed height taken
    // at each sample's time by linear interpolation between the steps
    // around it (the start at t = 0, and the last step held after the end).
    double ascentRms = 0.0;  // m
    std::size_t ascentSamples = 0;
};

// The measured apogee: the first sample of greatest height.
std::size_t MeasuredApogee(std::span<const TLogSample> log);

// Stage 1's height above its start at the times of the ascent's samples,
// each interpolated between the two points around it as the points come,
// summed as squares of its difference from the log: no point is kept. The
// computed apogee is the highest of the steps, at that step's time, as the
// measured one is the highest sample. Tell it a run's points, then ask for
// the comparison.
class TLogComparer final : public TFlightObserver {
  public:
    // `log`: samples by strictly increasing time from 0; it must outlive the
    // comparer. An empty log is refused (std::invalid_argument).
    explicit TLogComparer(std::span<const TLogSample> log);
    void OnPoint(const TFlightPoint& p) override;
    TLogComparison Comparison();

  private:
    void Add(double computed);

    std::span<const TLogSample> log_;
    std::size_t apogee_ = 0;
    std::size_t next_ = 0;
    double previousT_ = 0.0, previousHeight_ = 0.0;
    double sum_ = 0.0;
    TLogSample computedApogee_;  // the start until a step rises above it
};

// Flies `inputs` and compares stage 1 with `log` (samples by strictly
// increasing time from 0, the apogee above 0). Each point and event is told
// to `also` too, when given. Throws what RunFlight throws, and refuses an
// empty log.
TLogComparison CompareWithLog(const TFlightInputs& inputs, std::span<const TLogSample> log,
                              TFlightObserver* also = nullptr);

// The range the drag coefficient is fitted in.
inline constexpr double kFitCxLow = 0.05, kFitCxHigh = 5.0;
// Its relative tolerance.
inline constexpr double kFitCxTolerance = 1e-6;

struct TCxFit {
    double cx = 0.0;
    TLogComparison comparison;  // of the flight with the fitted cx
    int flights = 0;            // how many flights the fit took
};

// Stage 1's drag coefficient in [kFitCxLow, kFitCxHigh] that gives the
// least ascentRms against `log`, the rest of `inputs` kept: the range is
// scanned on a geometric grid for the best point, then the interval between
// its neighbours is narrowed by golden-section search until it is within
// kFitCxTolerance of its middle (a bounded number of flights). A flight
// that fails counts as infinitely far off; when every one fails, throws the
// first failure.
TCxFit FitCx(TFlightInputs inputs, std::span<const TLogSample> log);
