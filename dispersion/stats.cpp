#include "dispersion/stats.h"

#include <algorithm>
#include <cmath>

void TMoments::Add(double v) {
    ++n_;
    const double delta = v - mean_;
    mean_ += delta / static_cast<double>(n_);
    m2_ += delta * (v - mean_);
}

double TMoments::StdDev() const {
    return n_ < 2 ? 0.0 : std::sqrt(m2_ / static_cast<double>(n_ - 1));
}

double MeanHalfWidth95(const TMoments& m) {
    if (m.Count() < 2) return INFINITY;
    return 1.96 * m.StdDev() / std::sqrt(static_cast<double>(m.Count()));
}

namespace {

constexpr double kGamma =
    (1.0 + TQuantileSketch::kRelativeAccuracy) / (1.0 - TQuantileSketch::kRelativeAccuracy);
const double kLogGamma = std::log(kGamma);
constexpr double kZero = 1e-12;

int BucketOf(double magnitude) {
    return static_cast<int>(std::ceil(std::log(magnitude) / kLogGamma));
}

double BucketMiddle(int bucket) {
    return 2.0 * std::pow(kGamma, bucket) / (kGamma + 1.0);
}

}  // namespace

void TQuantileSketch::Add(double v) {
    if (!std::isfinite(v)) return;
    if (count_ == 0) {
        min_ = max_ = v;
    } else {
        min_ = std::min(min_, v);
        max_ = std::max(max_, v);
    }
    ++count_;
    if (v > kZero)
        ++positive_[BucketOf(v)];
    else if (v < -kZero)
        ++negative_[BucketOf(-v)];
    else
        ++zero_;
}

double TQuantileSketch::Quantile(double q) const {
    if (count_ == 0) return 0.0;
    const auto rank = static_cast<std::uint64_t>(std::floor(q * static_cast<double>(count_ - 1)));
    std::uint64_t seen = 0;
    double value = max_;
    bool found = false;
    // Ascending: the negatives from the largest magnitude, zero, the positives.
    for (auto it = negative_.rbegin(); !found && it != negative_.rend(); ++it) {
        seen += it->second;
        if (seen > rank) value = -BucketMiddle(it->first), found = true;
    }
    if (!found) {
        seen += zero_;
        if (seen > rank) value = 0.0, found = true;
    }
    for (auto it = positive_.begin(); !found && it != positive_.end(); ++it) {
        seen += it->second;
        if (seen > rank) value = BucketMiddle(it->first), found = true;
    }
    return std::clamp(value, min_, max_);
}

std::vector<std::uint64_t> TQuantileSketch::Histogram(double lo, double hi, int bins) const {
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(std::max(bins, 1)), 0);
    const auto put = [&](double v, std::uint64_t c) {
        double f = hi > lo ? (v - lo) / (hi - lo) : 0.0;
        f = std::clamp(f, 0.0, 1.0);
        auto b = static_cast<std::size_t>(f * static_cast<double>(counts.size()));
        counts[std::min(b, counts.size() - 1)] += c;
    };
    for (const auto& [bucket, c] : negative_) put(std::clamp(-BucketMiddle(bucket), min_, max_), c);
    if (zero_) put(0.0, zero_);
    for (const auto& [bucket, c] : positive_) put(std::clamp(BucketMiddle(bucket), min_, max_), c);
    return counts;
}

TSensitivity::TSensitivity(std::size_t inputs, std::size_t results)
    : inputs_(inputs),
      results_(results),
      mean_(inputs + results, 0.0),
      delta_(inputs + results, 0.0),
      comoment_((inputs + results) * (inputs + results), 0.0) {}

void TSensitivity::Add(std::span<const double> x, std::span<const double> y) {
    const std::size_t d = inputs_ + results_;
    ++n_;
    const double n = static_cast<double>(n_);
    for (std::size_t i = 0; i < d; ++i) {
        const double v = i < inputs_ ? x[i] : y[i - inputs_];
        delta_[i] = v - mean_[i];
        mean_[i] += delta_[i] / n;
    }
    // C += (n - 1)/n δ δᵀ, the one-pass update of the co-moments.
    const double w = (n - 1.0) / n;
    for (std::size_t i = 0; i < d; ++i)
        for (std::size_t j = 0; j < d; ++j) comoment_[i * d + j] += w * delta_[i] * delta_[j];
}

std::vector<std::vector<double>> TSensitivity::Coefficients() const {
    const std::size_t d = inputs_ + results_;
    std::vector<std::vector<double>> out(results_, std::vector<double>(inputs_, 0.0));
    // The inputs that varied take part in the fit.
    std::vector<std::size_t> used;
    for (std::size_t j = 0; j < inputs_; ++j)
        if (comoment_[j * d + j] > 0) used.push_back(j);
    const std::size_t k = used.size();
    if (k == 0 || n_ < k + 2) return out;
    for (std::size_t r = 0; r < results_; ++r) {
        const std::size_t yi = inputs_ + r;
        const double syy = comoment_[yi * d + yi];
        if (!(syy > 0)) continue;
        // The normal equations on the correlation scale, by Gaussian
        // elimination with partial pivoting.
        std::vector<double> a(k * (k + 1));
        for (std::size_t i = 0; i < k; ++i) {
            const double sii = comoment_[used[i] * d + used[i]];
            for (std::size_t j = 0; j < k; ++j)
                a[i * (k + 1) + j] = comoment_[used[i] * d + used[j]] /
                                     std::sqrt(sii * comoment_[used[j] * d + used[j]]);
            a[i * (k + 1) + k] = comoment_[used[i] * d + yi] / std::sqrt(sii * syy);
        }
        bool singular = false;
        for (std::size_t c = 0; c < k && !singular; ++c) {
            std::size_t pivot = c;
            for (std::size_t i = c + 1; i < k; ++i)
                if (std::fabs(a[i * (k + 1) + c]) > std::fabs(a[pivot * (k + 1) + c])) pivot = i;
            if (std::fabs(a[pivot * (k + 1) + c]) < 1e-12) {
                singular = true;
                break;
            }
            for (std::size_t j = 0; j <= k; ++j)
                std::swap(a[c * (k + 1) + j], a[pivot * (k + 1) + j]);
            for (std::size_t i = 0; i < k; ++i) {
                if (i == c) continue;
                const double f = a[i * (k + 1) + c] / a[c * (k + 1) + c];
                for (std::size_t j = c; j <= k; ++j) a[i * (k + 1) + j] -= f * a[c * (k + 1) + j];
            }
        }
        if (singular) continue;
        for (std::size_t i = 0; i < k; ++i)
            out[r][used[i]] = a[i * (k + 1) + k] / a[i * (k + 1) + i];
    }
    return out;
}
