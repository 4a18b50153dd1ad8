#pragma once
// volute-sim --batch: one flight per JSON line of standard input, one JSON
// line of its outcome on standard output, in input order.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "cli/options.h"

// The longest line a batch reads: a longer one gets its error, its line
// number and nothing more of it is held.
inline constexpr std::size_t kBatchMaxLineBytes = 1024 * 1024;

// A line of a batch's input, without its newline; `tooLong` when it went
// past kBatchMaxLineBytes (then `text` is empty).
struct TBatchInputLine {
    std::string text;
    bool tooLong = false;
};

// Reads the next line of `in`; false at the end of the input.
bool ReadBatchLine(std::istream& in, TBatchInputLine& line);

// The output line (without its newline) for input line number `lineNumber`
// (from 1): results, texts, point counts and events, or the error. Fields
// left out take `options`' texts; the texts are read with its separator.
std::string BatchLine(const std::string& line, std::uint64_t lineNumber,
                      const TSimOptions& options);

// Reads `in` to its end on `threads` threads, writing each line's outcome to
// `out` in input order; at most a bounded number of lines are held at once.
// Returns false when `out` failed.
bool RunBatch(std::istream& in, std::ostream& out, const TSimOptions& options, unsigned threads);
