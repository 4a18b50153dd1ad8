#pragma once
// An exact sum of doubles and of products of two doubles: a long
// accumulator (a fixed-point number as wide as the values need, in 32-bit
// digits), so that the total does not depend on the order of the terms,
// and is rounded once, to nearest, when it is read. Sums of different
// machines add up to the very same bits as one sum of all the terms.
//
// Each term is a 53-bit integer (or a product of two, 106 bits) times a
// power of two; its digits are added into signed 64-bit limbs, whose carries
// are propagated every 2^30 terms, so a term costs a few integer additions.
// The width follows the terms: values between 1e-3 and 1e6 keep about five
// limbs. Infinities and NaN are summed apart, as doubles (their sum does not
// depend on the order either), and read instead of the finite total.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A 128-bit integer of GCC's, for the product of two 53-bit mantissas.
__extension__ typedef unsigned __int128 TUint128;

class TExactSum {
  public:
    TExactSum() = default;
    // An integer, exactly.
    static TExactSum OfInteger(std::uint64_t n);

    void Add(double v);
    // Adds a·b exactly (not the rounded product).
    void AddProduct(double a, double b);
    void Add(const TExactSum& other);
    void Subtract(const TExactSum& other);

    // The exact product of two sums.
    friend TExactSum operator*(const TExactSum& a, const TExactSum& b);

    // The total rounded to the nearest double (ties to even), ±inf beyond
    // the double range; the infinities' or NaN's sum when there was one.
    double Value() const;

    // The exact total as text, "0", "-0x1f3p-32" (an integer in hexadecimal
    // times a power of two), "inf", "-inf" or "nan"; FromText reads it back
    // (nothing for another text).
    std::string Text() const;
    static std::optional<TExactSum> FromText(std::string_view text);

    friend bool operator==(const TExactSum& a, const TExactSum& b) {
        return a.Text() == b.Text();
    }

  private:
    // Adds ±magnitude·2^exponent.
    void AddScaled(TUint128 magnitude, bool negative, int exponent);
    // Propagates the carries: every limb in [0, 2^32) but the top one,
    // which is signed and below 2^31 in size; no zero limb at either end.
    void Normalize();
    void Grow(int lowLimb, int highLimb);  // so that limbs lowLimb..highLimb-1 exist

    std::vector<std::int64_t> limbs_;  // limb k weighs 2^(32 (k + base_))
    int base_ = 0;
    std::uint32_t pending_ = 0;  // terms added since the last Normalize
    double nonFinite_ = 0.0;     // the sum of the infinities and NaNs
    bool hasNonFinite_ = false;
};
