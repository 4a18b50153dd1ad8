/*
 * Accumulates mergeable statistics and reads them back. TMoments and TSensitivity keep exact sums
 * from which CoMoment gives variances and co-moments rounded once; TQuantileSketch counts values
 * in logarithmic buckets and reads quantiles and histograms from bucket middles; ClopperPearson95
 * finds beta quantiles by bisection on a continued-fraction incomplete beta. Each State writes
 * counts as JSON integers and sums as TExactSum text, and FromState or LoadState throws
 * std::runtime_error on a state whose counts, sums, extremes or buckets fail their checks.
 */
#include "dispersion/stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

using TJson = nlohmann::ordered_json;

namespace {

// A state's exact sum: a finite total (the results summed are finite) in
// the text TExactSum::Text writes.
TExactSum SumFrom(const TJson& text) {
    if (!text.is_string()) throw std::runtime_error("somme illisible : " + text.dump());
    const std::string t = text.get<std::string>();
    auto sum = TExactSum::FromText(t);
    if (!sum) throw std::runtime_error("somme illisible : " + t.substr(0, 40));
    if (!std::isfinite(sum->Value())) throw std::runtime_error("somme non finie : " + t.substr(0, 40));
    return *sum;
}

}  // namespace

double CoMoment(std::uint64_t n, const TExactSum& vw, const TExactSum& v, const TExactSum& w) {
    // Both products are formed exactly and subtracted before the single rounding in Value, so the
    // cancellation loses nothing; n = 2, Σv² = 10, Σv = 4 gives 20 − 16 = 4.
    TExactSum c = TExactSum::OfInteger(n) * vw;
    c.Subtract(v * w);
    return c.Value();
}

void TMoments::Add(double v) {
    ++n_;
    sum_.Add(v);
    squares_.AddProduct(v, v);
}

void TMoments::Merge(const TMoments& other) {
    n_ += other.n_;
    sum_.Add(other.sum_);
    squares_.Add(other.squares_);
}

double TMoments::Mean() const {
    return n_ == 0 ? 0.0 : sum_.Value() / static_cast<double>(n_);
}

double TMoments::StdDev() const {
    if (n_ < 2) return 0.0;
    // n Σv² - (Σv)² = n (n - 1) s², exact and never negative.
    const double n = static_cast<double>(n_);
    // For the values 1 and 3, CoMoment is 2·10 − 4² = 4, divided by 2·1 gives 2, and the standard
    // deviation is √2 ≈ 1.414.
    return std::sqrt(CoMoment(n_, squares_, sum_, sum_) / (n * (n - 1.0)));
}

TJson TMoments::State() const {
    return {{"n", n_}, {"sum", sum_.Text()}, {"squares", squares_.Text()}};
}

namespace {

std::uint64_t StateCount(const TJson& v) {
    // A count is a JSON integer of 0 to 2^64 - 1: 1e20 or -1 is not one.
    if (!v.is_number_unsigned()) throw std::runtime_error("compte illisible : " + v.dump().substr(0, 40));
    return v.get<std::uint64_t>();
}

// `own`: n Σv² - (Σv)².
bool SumsAgree(std::uint64_t n, const TExactSum& sum, const TExactSum& squares, double own) {
    // Σv² is never negative, and n Σv² ≥ (Σv)² (Cauchy-Schwarz); no values,
    // no sums.
    if (squares.Value() < 0 || own < 0) return false;
    // With no values both sums must be exactly zero, so a state with n = 0 but a nonzero sum is
    // refused.
    return n > 0 || (sum.Value() == 0 && squares.Value() == 0);
}

}  // namespace

TMoments TMoments::FromState(const TJson& state) {
    TMoments m;
    m.n_ = StateCount(state.at("n"));
    m.sum_ = SumFrom(state.at("sum"));
    m.squares_ = SumFrom(state.at("squares"));
    // The check runs on the sums as read, so a state with a negative variance or with sums but no
    // count does not load.
    if (!SumsAgree(m.n_, m.sum_, m.squares_, CoMoment(m.n_, m.squares_, m.sum_, m.sum_))) throw std::runtime_error("sommes incohérentes");
    return m;
}

double MeanHalfWidth95(const TMoments& m) {
    // Below two values there is no spread to scale, so the half-width is infinite; σ = 2 and n =
    // 100 give 1.96 · 2 / 10 = 0.392.
    if (m.Count() < 2) return INFINITY;
    return 1.96 * m.StdDev() / std::sqrt(static_cast<double>(m.Count()));
}

namespace {

constexpr double kGamma =
    (1.0 + TQuantileSketch::kRelativeAccuracy) / (1.0 - TQuantileSketch::kRelativeAccuracy);
const double kLogGamma = std::log(kGamma);
constexpr double kZero = 1e-12;

int BucketOf(double magnitude) {
    // A magnitude m lands in the bucket i with γ^(i-1) < m ≤ γ^i: BucketOf(1) is 0 and
    // BucketOf(10) is ceil(2.3026 / 0.0020) = 1152.
    return static_cast<int>(std::ceil(std::log(magnitude) / kLogGamma));
}

double BucketMiddle(int bucket) {
    // The middle equals (1 − α) γ^i and (1 + α) γ^(i-1), so a value read back as it is within α of
    // either end of its bucket; bucket 0 reads as about 0.999.
    return 2.0 * std::pow(kGamma, bucket) / (kGamma + 1.0);
}

}  // namespace

void TQuantileSketch::Add(double v) {
    // Infinite and NaN values touch neither the count nor the extremes, so Count can be lower than
    // the number of Add calls.
    if (!std::isfinite(v)) return;
    if (count_ == 0) {
        // The first value sets both extremes; otherwise the default 0 would stand as the minimum
        // of all-positive values.
        min_ = max_ = v;
    } else {
        min_ = std::min(min_, v);
        max_ = std::max(max_, v);
    }
    ++count_;
    // Values within 1e-12 of zero go to zero_, which keeps log away from 0 and bounds the lowest
    // bucket index.
    if (v > kZero)
        ++positive_[BucketOf(v)];
    else if (v < -kZero)
        ++negative_[BucketOf(-v)];
    else
        ++zero_;
}

void TQuantileSketch::Merge(const TQuantileSketch& other) {
    if (other.count_ == 0) return;
    // Copying the whole state into an empty receiver also takes the other's extremes, which the
    // min/max below would mix with the empty 0s.
    if (count_ == 0) {
        *this = other;
        return;
    }
    min_ = std::min(min_, other.min_);
    max_ = std::max(max_, other.max_);
    count_ += other.count_;
    zero_ += other.zero_;
    for (const auto& [bucket, c] : other.positive_) positive_[bucket] += c;
    for (const auto& [bucket, c] : other.negative_) negative_[bucket] += c;
}

TJson TQuantileSketch::State() const {
    TJson positive = TJson::array(), negative = TJson::array();
    for (const auto& [bucket, c] : positive_) positive.push_back({bucket, c});
    for (const auto& [bucket, c] : negative_) negative.push_back({bucket, c});
    return {{"count", count_}, {"zero", zero_},     {"min", min_},
            {"max", max_},     {"positive", positive}, {"negative", negative}};
}

TQuantileSketch TQuantileSketch::FromState(const TJson& state) {
    TQuantileSketch s;
    s.count_ = StateCount(state.at("count"));
    s.zero_ = StateCount(state.at("zero"));
    const auto finite = [](const TJson& v) {
        if (!v.is_number() || !std::isfinite(v.get<double>()))
            throw std::runtime_error("extrême illisible : " + v.dump().substr(0, 40));
        return v.get<double>();
    };
    s.min_ = finite(state.at("min"));
    s.max_ = finite(state.at("max"));
    // An empty sketch must keep the default extremes 0 and 0; a non-empty one needs min ≤ max.
    if (s.count_ == 0 ? s.min_ != 0 || s.max_ != 0 : s.min_ > s.max_)
        throw std::runtime_error("extrêmes incohérents");
    // The buckets a finite magnitude above kZero can fall in.
    const int lowest = BucketOf(kZero), highest = BucketOf(std::numeric_limits<double>::max());
    std::uint64_t total = s.zero_;
    for (auto* store : {&s.positive_, &s.negative_}) {
        const TJson& buckets = state.at(store == &s.positive_ ? "positive" : "negative");
        if (!buckets.is_array()) throw std::runtime_error("histogramme illisible");
        for (const TJson& b : buckets) {
            if (!b.is_array() || b.size() != 2 || !b[0].is_number_integer())
                throw std::runtime_error("histogramme illisible");
            const auto index = b[0].get<std::int64_t>();
            const std::uint64_t c = StateCount(b[1]);
            if (index < lowest || index > highest || c == 0)
                throw std::runtime_error("histogramme incohérent");
            // The checks that follow compare against count_ by subtraction, so adding c to a
            // bucket or to the running total never wraps past 2^64 before the total must equal
            // count_ exactly.
            auto& counted = (*store)[static_cast<int>(index)];
            // Counts that would wrap past 2^64 are no counts.
            if (c > s.count_ || counted > s.count_ - c || total > s.count_ - c)
                throw std::runtime_error("histogramme incohérent");
            counted += c;
            total += c;
        }
    }
    if (total != s.count_) throw std::runtime_error("histogramme incohérent");
    return s;
}

double TQuantileSketch::Quantile(double q) const {
    if (count_ == 0) return 0.0;
    // The rank is 0-based: with 5 values, q = 0.5 gives floor(0.5 · 4) = 2, the third smallest,
    // and q = 1 gives the largest.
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
    // A middle outside [min_, max_] is pulled back to the nearer extreme, so a sketch holding one
    // value reads back that exact value.
    return std::clamp(value, min_, max_);
}

std::vector<std::uint64_t> TQuantileSketch::Histogram(double lo, double hi, int bins) const {
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(std::max(bins, 1)), 0);
    const auto put = [&](double v, std::uint64_t c) {
        // A value at hi lands in the last bin, not one past it, and when hi ≤ lo every count goes
        // to the first; lo 0, hi 10 and 5 bins put 3.2 in bin 1 and 10 in bin 4.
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

// Products hold one exact sum per unordered pair, each variable with itself included: d = inputs +
// results variables give d (d + 1) / 2 sums, 6 for d = 3.
TSensitivity::TSensitivity(std::size_t inputs, std::size_t results)
    : inputs_(inputs),
      results_(results),
      v_(inputs + results, 0.0),
      sums_(inputs + results),
      products_((inputs + results) * (inputs + results + 1) / 2) {}

void TSensitivity::Add(std::span<const double> x, std::span<const double> y) {
    const std::size_t d = inputs_ + results_;
    ++n_;
    // Inputs and results are copied into one row v_ so the triangle below treats them alike; x
    // must hold inputs_ values and y results_ values.
    for (std::size_t i = 0; i < d; ++i) v_[i] = i < inputs_ ? x[i] : y[i - inputs_];
    for (std::size_t i = 0; i < d; ++i) {
        sums_[i].Add(v_[i]);
        // Only pairs with j ≥ i are summed; Pair maps them row by row, so for d = 3 the pairs
        // (0,0), (0,1), (0,2), (1,1), (1,2), (2,2) sit at 0 to 5.
        for (std::size_t j = i; j < d; ++j) products_[Pair(i, j)].AddProduct(v_[i], v_[j]);
    }
}

bool TSensitivity::Merge(const TSensitivity& other) {
    if (other.inputs_ != inputs_ || other.results_ != results_) return false;
    n_ += other.n_;
    for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i].Add(other.sums_[i]);
    for (std::size_t i = 0; i < products_.size(); ++i) products_[i].Add(other.products_[i]);
    return true;
}

TJson TSensitivity::State() const {
    TJson sums = TJson::array(), products = TJson::array();
    for (const TExactSum& s : sums_) sums.push_back(s.Text());
    for (const TExactSum& s : products_) products.push_back(s.Text());
    return {{"inputs", inputs_}, {"results", results_}, {"n", n_},
            {"sums", sums},      {"products", products}};
}

void TSensitivity::LoadState(const TJson& state) {
    if (StateCount(state.at("inputs")) != inputs_ || StateCount(state.at("results")) != results_ ||
        !state.at("sums").is_array() || !state.at("products").is_array() ||
        state.at("sums").size() != sums_.size() || state.at("products").size() != products_.size())
        throw std::runtime_error("sensibilité d'une autre taille");
    n_ = StateCount(state.at("n"));
    for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i] = SumFrom(state["sums"][i]);
    for (std::size_t i = 0; i < products_.size(); ++i)
        products_[i] = SumFrom(state["products"][i]);
    // Each variable's sums agree, and no two variables are more than
    // perfectly correlated: c_ij² ≤ c_ii c_jj for the co-moments, exact but
    // for one rounding each.
    std::vector<double> own(sums_.size());
    for (std::size_t i = 0; i < sums_.size(); ++i) {
        own[i] = CoMoment(n_, products_[Pair(i, i)], sums_[i], sums_[i]);
        if (!SumsAgree(n_, sums_[i], products_[Pair(i, i)], own[i]))
            throw std::runtime_error("sommes de la sensibilité incohérentes");
    }
    for (std::size_t i = 0; i < sums_.size(); ++i)
        for (std::size_t j = i + 1; j < sums_.size(); ++j) {
            const double c = CoMoment(n_, products_[Pair(i, j)], sums_[i], sums_[j]);
            // Written negated so that a NaN co-moment fails too; the factor 1 + 1e-9 leaves room
            // for the one rounding in each co-moment.
            if (!(c * c <= own[i] * own[j] * (1 + 1e-9)))
                throw std::runtime_error("sommes de la sensibilité incohérentes");
        }
}

std::vector<std::vector<double>> TSensitivity::Coefficients() const {
    const std::size_t d = inputs_ + results_;
    std::vector<std::vector<double>> out(results_, std::vector<double>(inputs_, 0.0));
    // The co-moments n Σvw - Σv Σw (n² times the covariances), symmetric.
    std::vector<double> comoment(d * d);
    for (std::size_t i = 0; i < d; ++i)
        for (std::size_t j = i; j < d; ++j)
            comoment[i * d + j] = comoment[j * d + i] =
                CoMoment(n_, products_[Pair(i, j)], sums_[i], sums_[j]);
    // The inputs that varied take part in the fit.
    std::vector<std::size_t> used;
    // An input whose co-moment with itself is 0 took one value in every flight, so it is left out
    // of the fit and its coefficient stays 0.
    for (std::size_t j = 0; j < inputs_; ++j)
        if (comoment[j * d + j] > 0) used.push_back(j);
    const std::size_t k = used.size();
    // The fit needs at least k + 2 flights: with 3 varied inputs, fewer than 5 flights leave every
    // coefficient 0.
    if (k == 0 || n_ < k + 2) return out;
    for (std::size_t r = 0; r < results_; ++r) {
        const std::size_t yi = inputs_ + r;
        const double syy = comoment[yi * d + yi];
        // A result that never changed, or whose co-moment is NaN, keeps a row of zeros.
        if (!(syy > 0)) continue;
        // The normal equations on the correlation scale, by Gaussian
        // elimination with partial pivoting.
        std::vector<double> a(k * (k + 1));
        // The augmented matrix a has k rows of k + 1 columns: the inputs' correlation matrix and,
        // in the last column, each input's correlation with the result, so solving it gives the
        // standardized coefficients directly.
        for (std::size_t i = 0; i < k; ++i) {
            const double sii = comoment[used[i] * d + used[i]];
            for (std::size_t j = 0; j < k; ++j)
                a[i * (k + 1) + j] = comoment[used[i] * d + used[j]] /
                                     std::sqrt(sii * comoment[used[j] * d + used[j]]);
            a[i * (k + 1) + k] = comoment[used[i] * d + yi] / std::sqrt(sii * syy);
        }
        bool singular = false;
        for (std::size_t c = 0; c < k && !singular; ++c) {
            std::size_t pivot = c;
            for (std::size_t i = c + 1; i < k; ++i)
                if (std::fabs(a[i * (k + 1) + c]) > std::fabs(a[pivot * (k + 1) + c])) pivot = i;
            // A pivot below 1e-12 means some used inputs are nearly linearly dependent; this
            // result's coefficients are then left at 0.
            if (std::fabs(a[pivot * (k + 1) + c]) < 1e-12) {
                singular = true;
                break;
            }
            for (std::size_t j = 0; j <= k; ++j)
                std::swap(a[c * (k + 1) + j], a[pivot * (k + 1) + j]);
            // Every other row is cleared, not only those below, so the matrix ends diagonal and
            // each coefficient is its right-hand side over its diagonal entry, with no
            // back-substitution.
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

namespace {

// The continued fraction of the regularized incomplete beta function
// I_x(a, b), by the modified Lentz method (Numerical Recipes, betacf); it
// converges fast for x < (a + 1) / (a + b + 2), within about √max(a, b)
// terms, which the bound on the terms leaves room for.
double BetaContinuedFraction(double a, double b, double x) {
    constexpr double kTiny = 1e-300, kEpsilon = 1e-16;
    const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
    // Each pass applies the even and then the odd term of the fraction; any value whose magnitude
    // falls below kTiny is replaced by kTiny so the divisions stay finite, and the loop stops once
    // a pass changes h by a factor within kEpsilon of 1.
    double c = 1.0, d = 1.0 - qab * x / qap;
    if (std::fabs(d) < kTiny) d = kTiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= 20'000'000; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < kEpsilon) break;
    }
    return h;
}

// I_x(a, b), the distribution function of Beta(a, b) at x.
double RegularizedIncompleteBeta(double a, double b, double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    // The factor x^a (1 − x)^b / B(a, b) is formed in logarithms through lgamma so that large a
    // and b do not overflow; log1p keeps 1 − x precise when x is small.
    const double logFront = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                            a * std::log(x) + b * std::log1p(-x);
    const double front = std::exp(logFront);
    if (x < (a + 1.0) / (a + b + 2.0)) return front * BetaContinuedFraction(a, b, x) / a;
    // Past the switch point the symmetry I_x(a, b) = 1 − I_{1−x}(b, a) is used, so the fraction is
    // always evaluated where it converges fast.
    return 1.0 - front * BetaContinuedFraction(b, a, 1.0 - x) / b;
}

// The p-quantile of Beta(a, b), by bisection on I_x(a, b) down to a few
// units in the last place: slow but sure, the function being increasing in
// x whatever a and b.
double BetaQuantile(double p, double a, double b) {
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 1100 && hi - lo > 4e-16 * hi; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        (RegularizedIncompleteBeta(a, b, mid) < p ? lo : hi) = mid;
    }
    return lo + (hi - lo) / 2;
}

}  // namespace

TInterval ClopperPearson95(std::uint64_t k, std::uint64_t n) {
    constexpr double kTail = 0.025;
    const double kd = static_cast<double>(k), nd = static_cast<double>(n);
    TInterval out;
    if (n == 0 || k > n) return out;
    // Beta(1, n) and Beta(n, 1) have closed forms: 1 - (1 - x)^n and x^n.
    if (k == 0)
        out.high = -std::expm1(std::log(kTail) / nd);
    else if (k < n)
        out.high = BetaQuantile(1 - kTail, kd + 1, nd - kd);
    // For n = 100, k = 0 gives high = 1 − 0.025^(1/100) ≈ 0.0362 and k = n gives low =
    // 0.025^(1/100) ≈ 0.9638; the other end keeps its default of 0 or 1, and n = 0 or k > n
    // returns the default [0, 1].
    if (k == n)
        out.low = std::exp(std::log(kTail) / nd);
    else if (k > 0)
        out.low = BetaQuantile(kTail, kd, nd - kd + 1);
    return out;
}
