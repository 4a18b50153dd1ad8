#pragma once
// The state of a dispersion part way: what defines the study (as data: the
// fields' texts, the varied inputs, the rules, the motors it flies from
// files, carried whole), which shard of it and how far, and the summary's
// exact sums and sketches. --shard writes it, --checkpoint keeps it up to
// date and resumes from it, --merge adds the shards' up.
//
// A state comes from elsewhere (a cluster's node, a shared folder): it is
// read as data and nothing in it chooses what is read or written. Only the
// study's own keys are taken from it, each checked, and every invariant of
// a real state is checked on load.
//
// The shards are contiguous ranges of indices: shard I of K flies the
// variants floor((I - 1) N / K) to floor(I N / K) - 1.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "design/design.h"

inline constexpr const char* kStateFormat = "volute-dispersion-state";
// 1: the study kept as volute-sim's arguments (no longer read); 2: as data,
// its variants drawn from one sequence each (no longer read); 3: each varied
// input of a variant drawing from a sequence of its own.
inline constexpr int kStateVersion = 3;
// A state file over this size is not read.
inline constexpr std::size_t kStateMaxFileBytes = 64 * 1024 * 1024;

// What defines a study; the output's form (--json, --plot, --samples,
// --threads, --checkpoint) is not in it.
struct TStudy {
    TFieldTexts texts;
    bool twoStage = false;
    std::string decimalSeparator;
    // The motors read from files that the fields name, carried whole, so
    // that a merge flies them wherever it runs.
    std::vector<TCarriedMotor> motors;
    // The wind by altitude, carried as its levels (none: no profile).
    std::vector<TProfileLevel> windProfile;
    std::uint64_t variants = 0;  // --dispersion
    std::vector<std::string> vary;
    std::uint64_t seed = 1;
    std::vector<std::string> exceed;
    std::vector<std::string> until;
    std::uint64_t shards = 1;
    // The field the landings are judged against, carried as read (none:
    // not set).
    TLandingField field;
    // --check: the rule set each flight is judged by, carried as read.
    std::optional<TRuleSet> rules;
};

struct TDispersionState {
    TStudy study;
    std::uint64_t shard = 1;
    std::uint64_t first = 0, end = 0;  // the shard's variants: first .. end - 1
    std::uint64_t done = 0;            // flown (or counted) from first on
    bool stoppedByUntil = false;
    nlohmann::ordered_json summary;  // TDispersionSummary::State()
    std::string source;              // the file it was read from, if any
};

// The range of variants of shard `index` (from 1) of `count` among n.
std::pair<std::uint64_t, std::uint64_t> ShardRange(std::uint64_t n, std::uint64_t index,
                                                   std::uint64_t count);

// The study of a dispersion's options (options.carried: its file motors;
// scale.field: its field, read).
TStudy StudyOf(const TSimOptions& options, const TScaleOptions& scale);

// The command line that runs `study`, as if typed: its texts, its motors
// carried, its variations, rules and seed read (a study whose texts do not
// read throws TStateError). `json` and `plotPath` are the output's form.
TCommandLine StudyCommandLine(const TStudy& study, bool json,
                              const std::optional<std::string>& plotPath);

// The state as JSON text, with its final newline.
std::string StateText(const TDispersionState& state);

// A state file that cannot be used; the message is French and says why,
// the caller says which file.
class TStateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a state file: a regular file of at most kStateMaxFileBytes, nested
// at most kJsonMaxDepth deep, its format, version, study, integers and
// shard's range checked. Throws TStateError.
TDispersionState ReadState(const std::string& path);
// The same, of a state's text.
TDispersionState StateFromText(std::string_view text);

// Where the first difference between two studies lies, for people
// ("--seed=2 au lieu de --seed=1"); empty when they are the same study.
std::string StudyDifference(const TStudy& a, const TStudy& b);

// The states of `paths`, checked to be the shards of one study, each once,
// every one of them complete, in the order of their shards. Throws
// TStateError naming the file at fault.
std::vector<TDispersionState> ReadShards(const std::vector<std::string>& paths);
