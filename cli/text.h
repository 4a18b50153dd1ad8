#pragma once
// Small text helpers shared by volute-sim's outputs.

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

// Shortest decimal text that reads back as the same double.
inline std::string ShortestText(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Counts the code points of a UTF-8 text.
inline std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
