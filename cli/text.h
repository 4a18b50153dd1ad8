#pragma once
// Small text helpers shared by volute-sim's outputs.

#include <cstddef>
#include <string>
#include <string_view>

#include "files/jsontext.h"  // ShortestText

// Counts the code points of a UTF-8 text.
inline std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
