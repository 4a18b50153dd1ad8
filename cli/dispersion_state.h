#pragma once
// The state of a dispersion part way: what defines the study (its options
// as arguments of volute-sim), which shard of it and how far, and the
// summary's exact sums and sketches. --shard writes it, --checkpoint keeps
// it up to date and resumes from it, --merge adds the shards' up.
//
// The shards are contiguous ranges of indices: shard I of K flies the
// variants floor((I - 1) N / K) to floor(I N / K) - 1.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"

inline constexpr const char* kStateFormat = "volute-dispersion-state";
inline constexpr int kStateVersion = 1;

struct TDispersionState {
    // The options that define the study, as arguments of volute-sim: every
    // field's text, --two-stage, the separator, the motor files, --dispersion,
    // --vary, --seed, --exceed, --until; the output's form is not in it.
    std::vector<std::string> arguments;
    std::uint64_t shards = 1, shard = 1;
    std::uint64_t first = 0, end = 0;  // the shard's variants: first .. end - 1
    std::uint64_t done = 0;            // flown (or counted) from first on
    bool stoppedByUntil = false;
    nlohmann::ordered_json summary;  // TDispersionSummary::State()
    std::string source;              // the file it was read from, if any
};

// The range of variants of shard `index` (from 1) of `count` among n.
std::pair<std::uint64_t, std::uint64_t> ShardRange(std::uint64_t n, std::uint64_t index,
                                                   std::uint64_t count);

// The arguments that define the study of a dispersion's options.
std::vector<std::string> StudyArguments(const TSimOptions& options, const TScaleOptions& scale);

// The state as JSON text, with its final newline.
std::string StateText(const TDispersionState& state);

// A state file that cannot be used; the message is French and says why,
// the caller says which file.
class TStateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a state file (its format, version and shard's range checked).
// Throws TStateError.
TDispersionState ReadState(const std::string& path);

// Where the first difference between two studies' arguments lies, for
// people ("--mass 1,2 au lieu de 1,3"); empty when they are the same study.
std::string StudyDifference(const TDispersionState& a, const TDispersionState& b);

// The states of `paths`, checked to be the shards of one study, each once,
// every one of them complete, in the order of their shards. Throws
// TStateError naming the file at fault.
std::vector<TDispersionState> ReadShards(const std::vector<std::string>& paths);
