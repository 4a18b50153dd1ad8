#pragma once
// The lines of a text table from elsewhere (a wind profile, an area's
// vertices): trimmed as their readers take them, and quoted in a message
// only by their start.

#include <string>
#include <string_view>

// Takes the first line of `text` off it (up to its newline, or the rest of
// it) and gives it back as TrimmedLine gives it.
std::string_view TakeLine(std::string_view& text);

// `text` without the spaces and tabs around it, nor a final carriage return.
std::string_view TrimmedLine(std::string_view text);

// `text` as a message quotes it: whole up to 40 bytes, else its first 40
// (never cut inside a UTF-8 character) and "…".
std::string QuotedStart(std::string_view text);
