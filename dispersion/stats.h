#pragma once
// Statistics that take the values one at a time and keep a bounded memory:
// the moments, the quantiles and the extremes from a log-bucket sketch, and
// the moments
// shared by inputs and results from which the sensitivity figures come.
// Fed in the same order, they give the same bits.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

// Count, mean and standard deviation (Welford); the extremes are the
// sketch's.
class TMoments {
  public:
    void Add(double v);
    std::uint64_t Count() const { return n_; }
    double Mean() const { return mean_; }
    // The sample standard deviation (n - 1); 0 below two values.
    double StdDev() const;

  private:
    std::uint64_t n_ = 0;
    double mean_ = 0.0, m2_ = 0.0;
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

  private:
    std::map<int, std::uint64_t> positive_, negative_;
    std::uint64_t zero_ = 0, count_ = 0;
    double min_ = 0.0, max_ = 0.0;
};

// The moments of the inputs x and results y of the flights, with their
// co-moments, from which each input's standardized regression coefficient
// on each result: β_j σ(x_j) / σ(y) from the least-squares fit of y on all
// the inputs together. Inputs that never varied get 0.
class TSensitivity {
  public:
    TSensitivity(std::size_t inputs, std::size_t results);
    void Add(std::span<const double> x, std::span<const double> y);
    std::uint64_t Count() const { return n_; }
    // coefficients[result][input]
    std::vector<std::vector<double>> Coefficients() const;

  private:
    std::size_t inputs_, results_;
    std::uint64_t n_ = 0;
    std::vector<double> mean_, delta_;
    std::vector<double> comoment_;  // (inputs + results)², row-major
};

// The half-width of the 95 % confidence interval of a mean: 1.96 σ / √n.
double MeanHalfWidth95(const TMoments& m);
