/*
 * Implements the long accumulator. Split turns each finite term into an integer mantissa and a
 * power-of-two exponent. AddScaled cuts that term into 32-bit digits and adds them into signed
 * 64-bit limbs, with Grow widening the limb window and Normalize propagating carries periodically
 * and before limbs are combined. Infinities and NaN skip the limbs and go to a double side sum,
 * which overrides the finite total when read. Value and Text both normalize a copy and turn it
 * into sign and magnitude through MagnitudeOf. Value rounds that to a double, and Text prints it
 * as hexadecimal digits times a power of two, which FromText parses back digit by digit.
 */
#include "dispersion/exact_sum.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Holds a product of two limbs, which can exceed the signed 64-bit range.
__extension__ typedef __int128 TInt128;

// Each AddScaled adds less than 2^32 in size to a limb, so 2^30 terms move a normalized limb by
// under 2^62, and the int64 limbs cannot overflow between carry passes.
constexpr std::uint32_t kNormalizeEvery = 1U << 30;

// v = ±mantissa·2^exponent, the mantissa an integer below 2^53.
struct TParts {
    std::uint64_t mantissa;
    int exponent;
    bool negative;
};

// A zero exponent field means zero or a subnormal, worth fraction·2^-1074 without the hidden bit.
// Otherwise the hidden bit is set and the field is unbiased by 1075, which is 1023 plus the 52
// fraction bits. Example: 1.0 has field 1023, giving mantissa 2^52 and exponent -52.
TParts Split(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0) return {fraction, -1074, (bits >> 63) != 0};
    return {fraction | (std::uint64_t{1} << 52), field - 1075, (bits >> 63) != 0};
}

// The magnitude of a normalized sum: 32-bit digits from the lowest, the
// lowest weighing 2^(32 base).
struct TMagnitude {
    std::vector<std::uint32_t> digits;
    int base = 0;
    bool negative = false;

    bool Bit(long long position) const {  // the bit of weight 2^position
        const long long rel = position - 32LL * base;
        if (rel < 0 || rel >= 32LL * static_cast<long long>(digits.size())) return false;
        return (digits[static_cast<std::size_t>(rel / 32)] >> (rel % 32)) & 1U;
    }
    // Whether any bit of weight below 2^position is set.
    bool AnyBelow(long long position) const {
        const long long rel = position - 32LL * base;
        if (rel <= 0) return false;
        // Digits wholly below the position are tested whole. The digit that straddles it is masked
        // to its rel - lo low bits, and the scan stops at the first digit at or above the
        // position.
        for (std::size_t k = 0; k < digits.size(); ++k) {
            const long long lo = 32LL * static_cast<long long>(k);
            if (lo >= rel) break;
            const std::uint32_t d = digits[k];
            const long long bits = rel - lo;
            if (bits >= 32 ? d != 0 : (d & ((1U << bits) - 1U)) != 0) return true;
        }
        return false;
    }
};

// When the top limb is negative, every limb is negated and the carries are propagated again. This
// turns the signed limbs into a sign and unsigned 32-bit digits, with the top zeros trimmed.
TMagnitude MagnitudeOf(std::vector<std::int64_t> limbs, int base) {
    TMagnitude m;
    m.base = base;
    if (limbs.empty()) return m;
    m.negative = limbs.back() < 0;
    std::int64_t carry = 0;
    for (std::int64_t& limb : limbs) {
        std::int64_t v = (m.negative ? -limb : limb) + carry;
        // An arithmetic shift floors, so a negative v gives a negative carry and leaves the limb
        // in [0, 2^32).
        carry = v >> 32;
        limb = v - (carry << 32);
    }
    // A normalized sum's magnitude leaves no carry out of its top limb.
    for (std::int64_t limb : limbs) m.digits.push_back(static_cast<std::uint32_t>(limb));
    while (!m.digits.empty() && m.digits.back() == 0) m.digits.pop_back();
    return m;
}

}  // namespace

TExactSum TExactSum::OfInteger(std::uint64_t n) {
    TExactSum s;
    s.AddScaled(n, false, 0);
    return s;
}

// An empty sum just takes the requested window. Otherwise zeros are prepended, lowering base_ so
// that existing limbs keep their weight, and zeros are appended above the top.
void TExactSum::Grow(int lowLimb, int highLimb) {
    if (limbs_.empty()) {
        base_ = lowLimb;
        limbs_.assign(static_cast<std::size_t>(highLimb - lowLimb), 0);
        return;
    }
    if (lowLimb < base_) {
        limbs_.insert(limbs_.begin(), static_cast<std::size_t>(base_ - lowLimb), 0);
        base_ = lowLimb;
    }
    const int top = base_ + static_cast<int>(limbs_.size());
    if (highLimb > top) limbs_.resize(limbs_.size() + static_cast<std::size_t>(highLimb - top), 0);
}

void TExactSum::AddScaled(TUint128 magnitude, bool negative, int exponent) {
    if (magnitude == 0) return;
    // The arithmetic shift floors negative exponents too. Example: exponent -52 gives limb -2 and
    // shift 12, since -52 = 32·(-2) + 12.
    const int limb = exponent >> 5;  // floor(exponent / 32)
    const int shift = exponent - 32 * limb;
    const TUint128 low = magnitude << shift;
    // These are the bits pushed past the 128-bit low part. Shift 0 is excluded because shifting a
    // 128-bit value by 128 is undefined.
    const std::uint64_t high = shift ? static_cast<std::uint64_t>(magnitude >> (128 - shift)) : 0;
    const std::uint64_t digits[5] = {
        static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
        static_cast<std::uint32_t>(low >> 64), static_cast<std::uint32_t>(low >> 96), high};
    // Zero digits at the top are dropped so that Grow does not widen the window for nothing.
    int used = 5;
    while (used > 0 && digits[used - 1] == 0) --used;
    Grow(limb, limb + used);
    // The pointer is taken after Grow, because Grow may reallocate limbs_.
    std::int64_t* at = limbs_.data() + (limb - base_);
    for (int k = 0; k < used; ++k) {
        const auto d = static_cast<std::int64_t>(digits[k]);
        at[k] += negative ? -d : d;
    }
    if (++pending_ >= kNormalizeEvery) Normalize();
}

void TExactSum::Add(double v) {
    if (!std::isfinite(v)) {
        nonFinite_ += v;
        hasNonFinite_ = true;
        return;
    }
    const TParts p = Split(v);
    AddScaled(p.mantissa, p.negative, p.exponent);
}

// Two mantissas below 2^53 multiply to under 2^106, so the product is exact in TUint128 and the
// exponents simply add. A non-finite factor sends the double product to the side sum instead, so
// for example inf·0 gives nan.
void TExactSum::AddProduct(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) {
        nonFinite_ += a * b;
        hasNonFinite_ = true;
        return;
    }
    const TParts pa = Split(a), pb = Split(b);
    AddScaled(static_cast<TUint128>(pa.mantissa) * pb.mantissa,
              pa.negative != pb.negative, pa.exponent + pb.exponent);
}

void TExactSum::Add(const TExactSum& other) {
    if (other.hasNonFinite_) {
        nonFinite_ += other.nonFinite_;
        hasNonFinite_ = true;
    }
    if (other.limbs_.empty()) return;
    // Both sums are normalized first so that every limb is below 2^32 in size before the limb-wise
    // addition. One extra limb above other's top is made to receive the carry.
    TExactSum o = other;
    o.Normalize();
    Normalize();
    // other can normalize to no limbs when its terms cancelled out.
    if (o.limbs_.empty()) return;
    Grow(o.base_, o.base_ + static_cast<int>(o.limbs_.size()) + 1);
    for (std::size_t k = 0; k < o.limbs_.size(); ++k)
        limbs_[static_cast<std::size_t>(o.base_ - base_) + k] += o.limbs_[k];
    Normalize();
}

void TExactSum::Subtract(const TExactSum& other) {
    // Negating every limb negates the value without any carry pass. The side sum is negated too,
    // so inf minus inf reaches Add as inf plus -inf, which gives nan.
    TExactSum negated = other;
    for (std::int64_t& limb : negated.limbs_) limb = -limb;
    negated.nonFinite_ = -negated.nonFinite_;
    Add(negated);
}

// A single pass from the lowest limb leaves each limb in [0, 2^32) and pushes the final carry as a
// new signed top limb. Zero limbs are then trimmed at both ends, and trimming at the bottom raises
// base_ so that the value is kept.
void TExactSum::Normalize() {
    pending_ = 0;
    std::int64_t carry = 0;
    for (std::int64_t& limb : limbs_) {
        const std::int64_t v = limb + carry;
        carry = v >> 32;
        limb = v - (carry << 32);
    }
    if (carry != 0) limbs_.push_back(carry);  // signed, below 2^32 in size
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    std::size_t zeros = 0;
    while (zeros < limbs_.size() && limbs_[zeros] == 0) ++zeros;
    if (zeros) {
        limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(zeros));
        base_ += static_cast<int>(zeros);
    }
    if (limbs_.empty()) base_ = 0;
}

TExactSum operator*(const TExactSum& a, const TExactSum& b) {
    TExactSum x = a, y = b, out;
    x.Normalize();
    y.Normalize();
    // With a non-finite factor the result is a double product, using the other factor's rounded
    // finite value when it has no non-finite part. The limbs are still multiplied below, but Value
    // and Text read the side sum first.
    if (x.hasNonFinite_ || y.hasNonFinite_) {
        out.nonFinite_ = (x.hasNonFinite_ ? x.nonFinite_ : x.Value()) *
                         (y.hasNonFinite_ ? y.nonFinite_ : y.Value());
        out.hasNonFinite_ = true;
    }
    for (std::size_t i = 0; i < x.limbs_.size(); ++i)
        for (std::size_t j = 0; j < y.limbs_.size(); ++j) {
            // Limbs i and j weigh 2^(32(base+i)) and 2^(32(base+j)), so their product is added at
            // the sum of those exponents, split into a sign and a magnitude.
            const TInt128 p = static_cast<TInt128>(x.limbs_[i]) * y.limbs_[j];
            out.AddScaled(static_cast<TUint128>(p < 0 ? -p : p), p < 0,
                          32 * (x.base_ + static_cast<int>(i) + y.base_ + static_cast<int>(j)));
        }
    return out;
}

double TExactSum::Value() const {
    if (hasNonFinite_) return nonFinite_;
    TExactSum s = *this;
    s.Normalize();
    const TMagnitude m = MagnitudeOf(s.limbs_, s.base_);
    if (m.digits.empty()) return 0.0;
    // Finds the weight of the top set bit. Example: a single digit 0x5 at base 0 gives 0 + 31 - 29
    // = 2, the bit worth 4.
    const long long top = 32LL * (m.base + static_cast<long long>(m.digits.size()) - 1) + 31 -
                          std::countl_zero(m.digits.back());
    if (top > 1023) return m.negative ? -INFINITY : INFINITY;
    // The bits kept: 53 from the top one, none below 2^-1074 (subnormals).
    const long long low = std::max(top - 52, -1074LL);
    std::uint64_t q = 0;
    for (long long p = top; p >= low; --p) q = (q << 1) | (m.Bit(p) ? 1U : 0U);
    // Rounds up when the first dropped bit is set and either a lower bit is set (more than half)
    // or q is odd (a tie going to even). A carry up to 2^53 stays exact in the double, and ldexp
    // then scales it.
    if (m.Bit(low - 1) && (m.AnyBelow(low - 1) || (q & 1U))) ++q;
    const double v = std::ldexp(static_cast<double>(q), static_cast<int>(low));
    return m.negative ? -v : v;
}

// The digits are printed from the top, eight hexadecimal characters each, and the leading zeros
// are stripped. The lowest digit's weight is appended, so 0x1f3p-32 means 0x1f3·2^-32.
std::string TExactSum::Text() const {
    if (hasNonFinite_) return std::isnan(nonFinite_) ? "nan" : nonFinite_ > 0 ? "inf" : "-inf";
    TExactSum s = *this;
    s.Normalize();
    const TMagnitude m = MagnitudeOf(s.limbs_, s.base_);
    if (m.digits.empty()) return "0";
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t k = m.digits.size(); k-- > 0;)
        for (int n = 7; n >= 0; --n) hex += kHex[(m.digits[k] >> (4 * n)) & 0xfU];
    hex.erase(0, hex.find_first_not_of('0'));
    return std::string(m.negative ? "-" : "") + "0x" + hex + "p" + std::to_string(32 * m.base);
}

namespace {

constexpr int kLowestBit = 2200, kHighestBit = 2200;

}  // namespace

// Each hexadecimal digit, read from the last, is added as the term d·2^(exponent + 4k). The text
// is rejected when there is no digit before p, the exponent is bad or out of bounds, or a
// character is outside 0-9 and a-f, so uppercase digits are rejected too.
std::optional<TExactSum> TExactSum::FromText(std::string_view text) {
    TExactSum s;
    if (text == "0") return s;
    if (text == "inf" || text == "-inf" || text == "nan") {
        s.hasNonFinite_ = true;
        s.nonFinite_ = text == "nan"  ? std::numeric_limits<double>::quiet_NaN()
                       : text == "inf" ? INFINITY
                                       : -INFINITY;
        return s;
    }
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    if (!text.starts_with("0x")) return std::nullopt;
    text.remove_prefix(2);
    const auto p = text.find('p');
    if (p == std::string_view::npos || p == 0 || p > 20000) return std::nullopt;
    int exponent = 0;
    const std::string_view e = text.substr(p + 1);
    const auto r = std::from_chars(e.data(), e.data() + e.size(), exponent);
    const std::string_view hex = text.substr(0, p);
    // The sum of fewer than 2^64 doubles or products of two has no bit
    // below 2^-2148 nor above 2^2112: a text beyond is none of ours.
    if (r.ec != std::errc{} || r.ptr != e.data() + e.size() || exponent < -kLowestBit ||
        exponent + 4 * static_cast<int>(hex.size()) > kHighestBit)
        return std::nullopt;
    for (std::size_t k = 0; k < hex.size(); ++k) {
        const char c = hex[hex.size() - 1 - k];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        s.AddScaled(static_cast<unsigned>(d), negative, exponent + 4 * static_cast<int>(k));
    }
    s.Normalize();
    return s;
}
