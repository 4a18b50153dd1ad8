#pragma once
// One dispersion study, whichever front end runs it: the nominal flight and
// the variations of its inputs, the variants it flies (the whole study, one
// shard of it, or what a checkpoint left), its stopping and exceedance
// rules, what it has found so far, how far it has gone and what it reports.
// The Dispersion window and volute-sim --dispersion, its shards, merges and
// checkpoints all run through it; only where the samples go, how progress
// is shown and how a state is kept on disk belong to each front end.
//
// The study may be read from another thread while it runs: every reader
// takes the study's lock, which the running thread holds only while it adds
// a chunk's outcomes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dispersion/paired.h"
#include "dispersion/report.h"
#include "dispersion/runner.h"
#include "dispersion/summary.h"

struct TStudySetup {
    TFlightInputs nominal;  // its motors included (a design's carried motors)
    std::vector<TVariation> variations;
    std::uint64_t seed = 1;
    std::uint64_t asked = 0;  // the variants of the whole study
    // The variants of this part: first .. end - 1 (the whole study when end is 0).
    std::uint64_t first = 0, end = 0;
    std::vector<TUntil> until;
    std::vector<TExceed> exceed;
    // The field the landings are judged against (none: no landing is
    // outside).
    TLandingField field;
    // A second design to fly each variant on as well, with the same draws,
    // and the name it is reported by: its results minus the nominal
    // inputs' go to the paired differences. Only the variants the run flies
    // are paired: the parts added before (AddPart) carry no differences.
    std::optional<TFlightInputs> paired;
    std::string pairedName;
    // The checklist each variant flown is judged by, on its own inputs and
    // results, its field rule against `field` (none: no checklist).
    std::optional<TRuleSet> rules;
};

// Where a run's outcomes go besides the summary, and what may stop it.
struct TStudyRun {
    unsigned threads = 1;  // 0: one for each core
    // The samples' lines, each with its newline: the header first when
    // `samplesHeader`, then each variant's row in index order.
    std::function<void(const std::string& line)> samples;
    bool samplesHeader = true;
    // After each chunk's outcomes were added, on the running thread (a
    // checkpoint reads the study there).
    std::function<void()> afterChunk;
    // About five times a second while the run lasts.
    std::function<void()> tick;
    // Set from elsewhere, stops the run after the chunks already added.
    const std::atomic<bool>* interrupt = nullptr;
};

// How far a run has gone, for people.
struct TStudyProgress {
    std::uint64_t done = 0, total = 0;  // variants of this part counted, and to count
    double rate = 0.0;                  // variants flown a second by this run
    double secondsLeft = 0.0;
};

class TDispersionStudy {
  public:
    // Flies the nominal flight at once: throws what that flight throws.
    explicit TDispersionStudy(TStudySetup setup);

    TLandingRows Rows() const { return rows_; }
    const TStudySetup& Setup() const { return setup_; }
    const TFlightResults& Nominal() const { return nominal_; }
    // The plan of the whole study's variants, as the runner and the
    // altitude band take it.
    TDispersionPlan Plan(unsigned threads = 1) const;

    // The stopping rule, when it can only be read once the study is made
    // (it names the study's results); before the run.
    void SetUntil(std::vector<TUntil> until) { setup_.until = std::move(until); }
    // A second design to fly the variants on (TStudySetup::paired); before
    // the run.
    void SetPaired(TFlightInputs inputs, std::string name);

    // Adds a part flown before: a checkpoint's (`resumed`: its stopping
    // flag is taken over) or another shard's. Empty when taken; otherwise
    // the French reason, and nothing is added.
    std::string AddPart(const nlohmann::ordered_json& summaryState, std::uint64_t done,
                        bool stoppedByUntil, bool resumed);

    // Flies the variants not counted yet, unless the stopping rule was met;
    // returns when they are flown, the rule is met or `run.interrupt` is set.
    void Run(const TStudyRun& run);

    std::uint64_t Done() const;  // the variants of this part counted so far
    std::uint64_t Total() const { return setup_.end - setup_.first; }
    bool StoppedByRule() const { return stoppedByRule_.load(); }
    // Stopped from outside before its variants were all counted, and not by
    // its rule.
    bool Interrupted() const;
    TStudyProgress Progress(double secondsRunning) const;

    // Read under the study's lock.
    std::string HumanText(const std::string& separator) const;
    std::string JsonText() const;
    nlohmann::ordered_json SummaryState() const;
    TDispersionSummary SummaryCopy() const;
    // The nominal flight's checklist, empty without Setup().rules.
    std::vector<TCheckResult> NominalChecks() const;
    // The differences on the second design, with Setup().paired only.
    std::optional<TPairedDifferences> PairedCopy() const;
    // The results the summary reports, fixed from the start.
    const std::vector<TResultKind>& Results() const { return summary_.Results(); }

  private:
    TDispersionSummary NewSummary() const;
    TDispersionReport Report() const;

    TStudySetup setup_;
    TLandingRows rows_;
    TFlightResults nominal_;
    mutable std::mutex mutex_;
    TDispersionSummary summary_;
    std::optional<TPairedDifferences> paired_;
    std::uint64_t before_ = 0;  // counted by the parts added before the run
    std::atomic<std::uint64_t> flownNow_{0};
    std::atomic<bool> stoppedByRule_{false};
    std::atomic<bool> interrupted_{false};
};

// The threads of a run given `asked` of them (0: one for each core).
unsigned StudyThreads(unsigned asked);
