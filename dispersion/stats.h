#pragma once
// Statistics that take the values one at a time and keep a bounded memory:
// the moments, the quantiles and the extremes from a log-bucket sketch, and
// the moments
// shared by inputs and results from which the sensitivity figures come.
// Their sums are exact and their sketches count: fed in any order, split
// into parts and merged, they give the same bits. Each has a state as
// JSON, read back exactly.

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

#include "dispersion/exact_sum.h"

// Count, mean and standard deviation from the exact sums of the values and
// of their squares; the extremes are the sketch's.
class TMoments {
  public:
    void Add(double v);
    void Merge(const TMoments& other);
    std::uint64_t Count() const { return n_; }
    double Mean() const;
    // The sample standard deviation (n - 1); 0 below two values.
    double StdDev() const;

    nlohmann::ordered_json State() const;
    // Throws std::runtime_error (French) for a state that does not read.
    static TMoments FromState(const nlohmann::ordered_json& state);

    const TExactSum& Sum() const { return sum_; }
    const TExactSum& Squares() const { return squares_; }

  private:
    std::uint64_t n_ = 0;
    TExactSum sum_, squares_;
};

// DDSketch (C. Masson, J. E. Rim, H. K. Lee, "DDSketch: A Fast and
// Fully-Mergeable Quantile Sketch with Relative-Error Guarantees", PVLDB
// 12(12), 2019), without its bucket-count limit, with negative values in a
// mirrored store. Quantiles within a relative error of kRelativeAccuracy: each value is
// counted in the bucket [γ^(i-1), γ^i) of its magnitude, with
// γ = (1 + α) / (1 - α), and a quantile is read as its bucket's middle
// 2γ^i / (γ + 1), kept within the exact minimum and maximum. Memory grows
// with the number of distinct buckets, not of values: about 1 150 buckets
// per factor of ten between the smallest and the largest magnitude (for
// results spread over 1 to 10 000, under 5 000 buckets of 16 bytes or so).
// Magnitudes below 1e-12 count as zero.
class TQuantileSketch {
  public:
    static constexpr double kRelativeAccuracy = 0.001;

    void Add(double v);
    // Adds the other sketch's counts: the same sketch as one fed with both.
    void Merge(const TQuantileSketch& other);
    std::uint64_t Count() const { return count_; }
    // The exact extremes of the finite values; 0 when empty.
    double Min() const { return min_; }
    double Max() const { return max_; }
    // The value of rank floor(q (n - 1)) among the sorted values, within the
    // relative accuracy; 0 when empty.
    double Quantile(double q) const;
    // Counts over `bins` equal bins from lo to hi, values placed at their
    // bucket's middle (for histograms).
    std::vector<std::uint64_t> Histogram(double lo, double hi, int bins) const;

    nlohmann::ordered_json State() const;
    static TQuantileSketch FromState(const nlohmann::ordered_json& state);

  private:
    std::map<int, std::uint64_t> positive_, negative_;
    std::uint64_t zero_ = 0, count_ = 0;
    double min_ = 0.0, max_ = 0.0;
};

// The exact sums of the inputs x and results y of the flights and of their
// products two by two; their co-moments n Σvw - Σv Σw, exact too, give each input's standardized regression coefficient
// on each result: β_j σ(x_j) / σ(y) from the least-squares fit of y on all
// the inputs together. Inputs that never varied get 0.
class TSensitivity {
  public:
    TSensitivity(std::size_t inputs, std::size_t results);
    void Add(std::span<const double> x, std::span<const double> y);
    // The other's sums added: false, and nothing added, when its numbers of
    // inputs and results differ.
    bool Merge(const TSensitivity& other);
    std::uint64_t Count() const { return n_; }
    // coefficients[result][input]
    std::vector<std::vector<double>> Coefficients() const;
    std::size_t Inputs() const { return inputs_; }
    // Whether variable i's (the inputs', then the results') sum and sum of
    // squares are those of `m`.
    bool SameSums(std::size_t i, const TMoments& m) const {
        return sums_[i] == m.Sum() && products_[Pair(i, i)] == m.Squares();
    }

    nlohmann::ordered_json State() const;
    // Throws std::runtime_error (French), also when the numbers of inputs
    // and results are not these.
    void LoadState(const nlohmann::ordered_json& state);

  private:
    std::size_t Pair(std::size_t i, std::size_t j) const {  // i <= j
        return i * (2 * (inputs_ + results_) - i + 1) / 2 + (j - i);
    }
    std::size_t inputs_, results_;
    std::uint64_t n_ = 0;
    std::vector<double> v_;
    std::vector<TExactSum> sums_;      // Σv, one per input then result
    std::vector<TExactSum> products_;  // Σvw for v before or at w, by Pair
};

// n Σvw - Σv Σw from the exact sums of n pairs, exactly, rounded once: n (n - 1)
// times their covariance.
double CoMoment(std::uint64_t n, const TExactSum& vw, const TExactSum& v, const TExactSum& w);

// The half-width of the 95 % confidence interval of a mean: 1.96 σ / √n.
double MeanHalfWidth95(const TMoments& m);

// The two-sided 95 % Clopper-Pearson interval of a proportion seen k times
// in n trials (0 < n, k <= n): the quantiles 0.025 of Beta(k, n - k + 1)
// and 0.975 of Beta(k + 1, n - k), 0 for k = 0 and 1 for k = n.
struct TInterval {
    double low = 0.0, high = 1.0;
};
TInterval ClopperPearson95(std::uint64_t k, std::uint64_t n);
