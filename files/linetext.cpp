/*
 * Line helpers for text tables. TakeLine cuts one line off the front of a view and trims it with
 * TrimmedLine. QuotedStart shortens a line so that a message can quote it.
 */
#include "files/linetext.h"

std::string_view TakeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return TrimmedLine(raw);
}

std::string_view TrimmedLine(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string QuotedStart(std::string_view text) {
    constexpr std::size_t kLimit = 40;
    if (text.size() <= kLimit) return std::string(text);
    std::size_t end = kLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "…";
}
