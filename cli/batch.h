#pragma once
// volute-sim --batch: one flight per JSON line of standard input, one JSON
// line of its outcome on standard output, in input order.

#include <iosfwd>
#include <string>

#include "cli/options.h"

// The output line (without its newline) for input line number `lineNumber`
// (from 1): results, texts, point counts and events, or the error. Fields
// left out take `options`' texts; the texts are read with its separator.
std::string BatchLine(const std::string& line, std::uint64_t lineNumber,
                      const TSimOptions& options);

// Reads `in` to its end on `threads` threads, writing each line's outcome to
// `out` in input order; at most a bounded number of lines are held at once.
// Returns false when `out` failed.
bool RunBatch(std::istream& in, std::ostream& out, const TSimOptions& options, unsigned threads);
