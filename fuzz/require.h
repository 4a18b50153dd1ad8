#pragma once
// What every fuzz target shares: a broken promise stops the fuzzer on the
// input that broke it, and the input as text.

#include <cstddef>
#include <cstdint>
#include <string_view>

inline void Require(bool condition) {
    if (!condition) __builtin_trap();
}

inline std::string_view FuzzText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
