#pragma once
// JSON from elsewhere, parsed only when its nesting stays within a small
// depth: a value nested a hundred thousand deep would overflow the stack of
// whatever walks it (a copy, a comparison, a dump). The depth is counted on
// the text, before anything is built from it.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The deepest nesting read: a design or a batch line needs 3, a dispersion's
// state 7.
inline constexpr int kJsonMaxDepth = 32;

// The byte (from 1) at which `text` opens its (limit + 1)-th nested array
// or object, or nothing when it never nests deeper than `limit`. Strings
// are skipped, escapes included.
std::optional<std::size_t> JsonTooDeepAt(std::string_view text, int limit = kJsonMaxDepth);

// Why a JSON text was refused, in French: "JSON illisible à l'octet 42",
// "le fichier est tronqué (le JSON s'arrête avant sa fin)", "JSON trop
// imbriqué (plus de 32 niveaux, à l'octet 33)", or a number beyond the
// double range.
class TJsonRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses `text` when its depth is within kJsonMaxDepth. Throws TJsonRefused;
// `truncated` says what a text cut short is called ("le fichier est tronqué
// (le JSON s'arrête avant sa fin)"); empty, it is told by its byte as any
// other text that does not read. A non-empty `unreadable` says it instead
// of every reason but the depth.
nlohmann::ordered_json ParseBoundedJson(std::string_view text, const std::string& truncated,
                                        const std::string& unreadable = "");
