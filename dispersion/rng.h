#pragma once
// The random numbers of one varied input of one variant: a SplitMix64
// sequence started from a hash of the seed, the input's name and the
// variant's index alone, so an input of a variant draws the same values
// whichever thread flies it, whenever it is flown, whatever other inputs
// vary and in whichever order they were given, and on whichever design's
// nominal values they are applied. The name is hashed with FNV-1a (64
// bits); the seed, that hash and the index are chained through SplitMix64's
// finaliser. The normal draws use Box–Muller written here, not the standard
// library's distributions, whose algorithms differ between implementations.

#include <cstdint>
#include <string_view>

class TVariantRng {
  public:
    TVariantRng(std::uint64_t seed, std::string_view name, std::uint64_t index);

    // The k-th call gives SplitMix64's finaliser of start + k·γ (k from 1).
    std::uint64_t Next();
    // Uniform in the open interval (0, 1), 53 random bits.
    double Uniform();
    // Standard normal, from two uniform draws (the second value of the pair
    // is not kept: each draw costs exactly two uniforms).
    double Normal();

  private:
    std::uint64_t state_;
};
