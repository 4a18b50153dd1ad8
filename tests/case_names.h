#pragma once
// Readable, stable names for the cases of parameterised suites. GoogleTest
// accepts only letters, digits and underscores in a name, and without a name
// it prints the case's raw bytes.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

// A field text spelt out: letters and digits as they are, the other
// characters by name, e.g. " 12 " -> "Space_12_Space", "" -> "Empty".
inline std::string TextCaseName(std::string_view text) {
    if (text.empty()) return "Empty";
    std::string name;
    bool inWord = false;
    for (const char c : text) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum) {
            if (!name.empty() && !inWord) name += '_';
            name += c;
            inWord = true;
            continue;
        }
        if (!name.empty()) name += '_';
        switch (c) {
            case ' ':
                name += "Space";
                break;
            case '\t':
                name += "Tab";
                break;
            case ',':
                name += "Comma";
                break;
            case '.':
                name += "Point";
                break;
            case '+':
                name += "Plus";
                break;
            case '-':
                name += "Minus";
                break;
            default: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "Char%02X", static_cast<unsigned char>(c));
                name += hex;
            }
        }
        inWord = false;
    }
    return name;
}

// A number in its shortest exact decimal form, the point written "_" and the
// signs spelt out, e.g. -0.015 -> "Minus0_015", 1.234e-05 -> "1_234eMinus05".
template <typename TNumber>
std::string NumberCaseName(TNumber value) {
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    std::string name;
    for (const char* p = digits; ec == std::errc{} && p != end; ++p) {
        if (*p == '.')
            name += '_';
        else if (*p == '-')
            name += "Minus";
        else if (*p != '+')
            name += *p;
    }
    return name;
}
