/*
 * Estimates a 5 %–95 % altitude band over the variants of a dispersion. Each variant is drawn and
 * flown with a sampler that records stage 1's altitude at each multiple of the interval. Then, for
 * each sample time, the low and high quantiles are taken across all flights that were kept. A
 * variant that fails to draw or whose flight throws is skipped, and a cancel returns an empty
 * band.
 */
#include "dispersion/band.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Stage 1's altitude at the first point at or after each sampling time.
class TAltitudeSampler : public TFlightObserver {
  public:
    TAltitudeSampler(double interval, std::vector<double>& z) : interval_(interval), z_(z) {}

    void OnPoint(const TFlightPoint& p) override {
        if (p.stage != 1) return;
        // A sparse point can fill several slots: with interval 0.5 and two samples held, a point
        // at t = 1.2 fills slot 2 (t = 1.0) only, while a point at 1.6 would also fill slot 3.
        while (z_.size() < kMaxBandTimes && static_cast<double>(z_.size()) * interval_ <= p.t)
            z_.push_back(p.z);
    }

  private:
    double interval_;
    std::vector<double>& z_;
};

// The value of rank floor(q (n - 1)) among `values`, which it reorders.
double Quantile(std::vector<double>& values, double q) {
    // Needs a non-empty vector. With 20 values, q = 0.95 gives rank floor(18.05) = 18 and q = 0.05
    // gives rank 0.
    const auto rank = static_cast<std::ptrdiff_t>(std::floor(q * static_cast<double>(values.size() - 1)));
    std::nth_element(values.begin(), values.begin() + rank, values.end());
    return values[static_cast<std::size_t>(rank)];
}

}  // namespace

TAltitudeBand AltitudeBand(const TDispersionPlan& plan, std::uint64_t variants, double interval,
                           const std::atomic<bool>* cancel) {
    TAltitudeBand band;
    // A non-positive, NaN or infinite interval yields an empty band.
    if (!(interval > 0) || !std::isfinite(interval)) return band;
    std::vector<std::vector<double>> flights;
    std::vector<double> drawn(plan.variations.size());
    for (std::uint64_t i = 0; i < std::min(variants, plan.count); ++i) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return {};
        TFlightInputs inputs = plan.nominal;
        if (DrawVariant(plan.nominal, plan.variations, plan.seed, i, inputs, drawn)) continue;
        std::vector<double> z;
        TAltitudeSampler sampler(interval, z);
        try {
            RunFlight(inputs, sampler);
        } catch (const std::exception&) {
            continue;
        }
        flights.push_back(std::move(z));
    }
    if (flights.empty()) return band;
    std::size_t times = 0;
    for (const auto& z : flights) times = std::max(times, z.size());
    band.flights = flights.size();
    std::vector<double> at(flights.size());
    for (std::size_t k = 0; k < times; ++k) {
        for (std::size_t f = 0; f < flights.size(); ++f)
            at[f] = k < flights[f].size() ? std::max(flights[f][k], 0.0) : 0.0;
        band.t.push_back(static_cast<double>(k) * interval);
        // Quantile reorders `at`, which is harmless because `at` is refilled for each time.
        band.low.push_back(Quantile(at, 0.05));
        band.high.push_back(Quantile(at, 0.95));
    }
    return band;
}
