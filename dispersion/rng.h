#pragma once
// The random numbers of one variant: a SplitMix64 sequence started from the
// seed and the variant's index alone, so a variant draws the same values
// whichever thread flies it and whenever it is flown. The normal draws use
// Box–Muller written here, not the standard library's distributions, whose
// algorithms differ between implementations.

#include <cstdint>

class TVariantRng {
  public:
    TVariantRng(std::uint64_t seed, std::uint64_t index);

    std::uint64_t Next();
    // Uniform in the open interval (0, 1), 53 random bits.
    double Uniform();
    // Standard normal, from two uniform draws (the second value of the pair
    // is not kept: each draw costs exactly two uniforms).
    double Normal();

  private:
    std::uint64_t state_;
};
