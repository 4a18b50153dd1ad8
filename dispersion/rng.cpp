/*
 * The constructor folds the seed, the FNV-1a hash of the name and the index into one start state
 * through Mix; Next steps that state by kGolden and mixes it, and Uniform and Normal draw only
 * through Next.
 */
#include "dispersion/rng.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// FNV-1a, 64 bits.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    return h;
}

}  // namespace

TVariantRng::TVariantRng(std::uint64_t seed, std::string_view name, std::uint64_t index)
    : state_(Mix(Mix(Mix(seed + kGolden) ^ NameHash(name)) ^
                 (index * kGolden + 0x632BE59BD9B4E019ULL))) {}

std::uint64_t TVariantRng::Next() {
    state_ += kGolden;
    return Mix(state_);
}

double TVariantRng::Uniform() {
    // Keeps the top 53 bits and adds one half, so the result lies strictly between 0 and 1 and
    // log(u1) in Normal stays finite.
    return (static_cast<double>(Next() >> 11) + 0.5) * 0x1.0p-53;
}

double TVariantRng::Normal() {
    const double u1 = Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}
