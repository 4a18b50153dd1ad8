#pragma once
// The texts volute-sim shows about what it refused: a refused field named by
// its option or its batch key, long texts cut in the middle, and control
// characters escaped before they reach a terminal.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "inputs/inputs.h"

// `text` whole up to kCutLimit code points; past that its first and last
// kCutKept code points around "…", each cut between two UTF-8 characters.
// The window's error box keeps as much of a long message.
inline constexpr std::size_t kCutLimit = 400;
inline constexpr std::size_t kCutKept = 200;
std::string CutInTheMiddle(std::string_view text);

// `text` with its control characters (C0, DEL and the C1 range) written as
// \xNN or \u00NN, and the bidirectional embeddings, overrides and isolates
// as \u202e and the like, so that a name read from a file can neither drive
// the terminal nor pass for another; line ends are kept when `keepLineEnds`.
std::string EscapeControls(std::string_view text, bool keepLineEnds = false);

// A message for standard error: cut in the middle, its control characters
// escaped but for its line ends.
std::string TerminalText(std::string_view message);

// The message of what a run threw (the error box's text): a refused field's
// is preceded by its name and, when its text is not a number by the number
// rule, followed by the separator it was read with. `texts` are the texts
// the run read.
std::string RunErrorText(const std::exception& error, const TFieldTexts& texts,
                         std::string_view separator, TFieldNaming naming);
