#include "errors.h"

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Bytes of a multi-byte UTF-8 character are all above 0x7F, so a message
    // ending in "é" gets its full stop like one ending in "e".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) text += '.';
    return text;
}
