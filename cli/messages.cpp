#include "cli/messages.h"

#include <cstdio>

#include "engine/errors.h"
#include "inputs/inputs.h"

namespace {

bool StartsCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The code point of a bidirectional embedding, override or isolate
// (U+202A to U+202E, U+2066 to U+2069) that `text` starts with, else 0.
unsigned BidiControl(std::string_view text) {
    if (text.size() < 3 || static_cast<unsigned char>(text[0]) != 0xE2) return 0;
    const auto b1 = static_cast<unsigned char>(text[1]), b2 = static_cast<unsigned char>(text[2]);
    if (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) return 0x2000 + (b2 - 0x80);
    if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return 0x2040 + (b2 - 0x80);
    return 0;
}

}  // namespace

std::string CutInTheMiddle(std::string_view text) {
    std::size_t points = 0;
    for (char c : text)
        if (StartsCharacter(c)) ++points;
    if (points <= kCutLimit) return std::string(text);
    // The byte where the code point `index` starts.
    const auto at = [&](std::size_t index) {
        std::size_t seen = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (StartsCharacter(text[i]) && seen++ == index) return i;
        return text.size();
    };
    return std::string(text.substr(0, at(kCutKept))) + "…" +
           std::string(text.substr(at(points - kCutKept)));
}

std::string EscapeControls(std::string_view text, bool keepLineEnds) {
    std::string out;
    out.reserve(text.size());
    char code[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' && keepLineEnds) {
            out += '\n';
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: CSI (U+009B) among them starts a sequence
            // on some terminals.
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(text[++i]));
            out += code;
        } else if (const unsigned bidi = BidiControl(text.substr(i)); bidi != 0) {
            // The embeddings, overrides and isolates reorder what follows
            // them on the screen: a name could pass for another.
            std::snprintf(code, sizeof code, "\\u%04x", bidi);
            out += code;
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string TerminalText(std::string_view message) {
    return EscapeControls(CutInTheMiddle(message), true);
}

std::string RunErrorText(const std::exception& error, const TFieldTexts& texts,
                         std::string_view separator, TFieldNaming naming) {
    if (const auto* refused = dynamic_cast<const EFieldRefused*>(&error))
        return FieldRefusalText(*refused, texts, separator, naming);
    const auto* own = dynamic_cast<const Exception*>(&error);
    return ErrorBoxText(own ? own->Message() : std::string(error.what()));
}
