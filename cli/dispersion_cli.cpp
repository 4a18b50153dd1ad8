#include "cli/dispersion_cli.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <QString>
#include <nlohmann/json.hpp>
#include <tuple>
#include <ostream>
#include <string>

#include "cli/dispersion_plot.h"
#include "cli/dispersion_state.h"
#include "cli/flight_record.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "dispersion/report.h"
#include "dispersion/runner.h"
#include "dispersion/summary.h"
#include "engine/errors.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"
#include "savefile/savefile.h"
#include "savefile/savetarget.h"

namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> stopSignal{0};  // the signal that stopped the run
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Ctrl+C, SIGTERM and SIGHUP stop the run alike: what was flown is summed
// up and the files are completed.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    interrupted = true;
}

// The samples file, written whole or not at all.
class TSamplesFile {
  public:
    TSamplesFile(const std::string& path, const TScaleOptions& scale,
                 const std::vector<TResultKind>& kinds, bool header)
        : save_(path), file_(save_.Stream()), kinds_(kinds) {
        if (header) file_ << SamplesHeader(scale.variations, kinds_);
    }

    void Add(const TVariantOutcome& o) { file_ << SampleRow(o, kinds_); }

    // Renames into place; false when anything was lost.
    bool Finish() { return save_.Commit(); }
    std::string Reason() const { return save_.Reason(); }

  private:
    TSaveFile save_;
    std::ostream& file_;
    std::vector<TResultKind> kinds_;
};

// A progress line on standard error, redrawn at most five times a second.
class TProgress {
  public:
    TProgress(std::uint64_t total, bool shown, std::ostream& err)
        : total_(total), shown_(shown), err_(err), start_(std::chrono::steady_clock::now()) {}

    void Update(std::uint64_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (done < total_ && now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        const double fraction = static_cast<double>(done) / static_cast<double>(total_);
        const int width = 30;
        const int filled = static_cast<int>(fraction * width);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), '-');
        char text[200];
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0.0;
        std::snprintf(text, sizeof text,
                      "\r[%s] %3d %% %llu/%llu vols, %.0f vols/s, reste %s ", bar.c_str(),
                      static_cast<int>(fraction * 100), static_cast<unsigned long long>(done),
                      static_cast<unsigned long long>(total_), rate, DurationText(left).c_str());
        err_ << text << std::flush;
    }
    void Clear() {
        if (shown_) err_ << "\r\033[K" << std::flush;
    }

  private:
    std::uint64_t total_;
    bool shown_;
    std::ostream& err_;
    std::chrono::steady_clock::time_point start_, last_{};
};


// The partial state kept by --checkpoint: on the first chunk, then every
// kCheckpointEvery, and at the end, each time whole or not at all.
constexpr auto kCheckpointEvery = std::chrono::seconds(5);

// A run killed while its state was being written leaves the temporary
// file QSaveFile writes beside the state ("study.json.Ab3xYz"): the next
// write of that state removes those of its name, empty or holding the start
// of a state, and nothing else.
void RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = SaveTarget(QString::fromStdString(path)).toStdString();
    const std::string prefix = target.filename().string() + ".";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string start = std::string("{\n \"format\": \"") + kStateFormat + "\"";
    fs::directory_iterator it(folder, ec), end;
    for (int seen = 0; !ec && it != end && seen < 100000; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix) ||
            !std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) ||
            !it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        char head[64] = {};
        std::ifstream in(it->path(), std::ios::binary);
        in.read(head, static_cast<std::streamsize>(start.size()));
        const std::string_view read(head, static_cast<std::size_t>(in.gcount()));
        if (read.empty() || read == start) fs::remove(it->path(), ec);
    }
}

bool WriteState(const std::string& path, const TDispersionState& state, std::string& reason) {
    TSaveFile file(path);
    file.Stream() << StateText(state);
    if (file.Commit()) return true;
    reason = file.Reason();
    return false;
}

}  // namespace

int RunDispersion(const TSimOptions& options, const TScaleOptions& scale, std::ostream& out,
                  std::ostream& err, const std::vector<TDispersionState>* merged) {
    TDispersionPlan plan;
    TFlightResults nominal;
    try {
        plan.nominal = ReadFlightInputs(options.texts, options.twoStage, options.decimalSeparator);
        plan.nominal.motors = options.motors;
        TFlightRecord record;
        FlyRecorded(plan.nominal, record);
        nominal = record.results;
    } catch (const std::exception& e) {
        err << TerminalText("Vol nominal : " + RunErrorText(e, options.texts,
                                                           options.decimalSeparator, fnOption))
            << '\n';
        return 1;
    }
    plan.variations = scale.variations;
    plan.seed = scale.seed;
    plan.threads = scale.Threads();
    const std::uint64_t asked = *scale.dispersion;

    TDispersionState state;
    state.study = StudyOf(options, scale);
    if (scale.shard) state.shard = scale.shard->index;
    std::tie(state.first, state.end) = ShardRange(asked, state.shard, state.study.shards);

    // The summary of the run, and of each part flown before it.
    const auto newSummary = [&] {
        return TDispersionSummary(plan.variations.size(), options.twoStage,
                                  LandingRows(plan.nominal, plan.variations), scale.exceed);
    };
    TDispersionSummary summary = newSummary();
    // What was flown before: the shards to merge, or the checkpoint to resume.
    std::vector<std::pair<std::string, TDispersionState>> before;
    if (merged) {
        for (const TDispersionState& m : *merged) before.emplace_back(m.source, m);
        state.done = state.end - state.first;
    } else if (std::error_code ec;
               scale.checkpointPath && std::filesystem::exists(*scale.checkpointPath, ec)) {
        try {
            TDispersionState resumed = ReadState(*scale.checkpointPath);
            if (const std::string d = StudyDifference(state.study, resumed.study);
                !d.empty() || resumed.shard != state.shard)
                throw TStateError("c'est l'état d'une autre étude (le fichier porte " +
                                  (d.empty() ? "la tranche " + std::to_string(resumed.shard) +
                                                   " au lieu de " + std::to_string(state.shard)
                                             : d) +
                                  ") ; effacez-le ou donnez un autre fichier");
            state.done = resumed.done;
            state.stoppedByUntil = resumed.stoppedByUntil;
            before.emplace_back(*scale.checkpointPath, std::move(resumed));
        } catch (const TStateError& e) {
            err << TerminalText("volute-sim --checkpoint : '" + *scale.checkpointPath + "' : " +
                                e.what())
                << '\n';
            return 2;
        }
    }
    for (const auto& [path, b] : before) {
        TDispersionSummary part = newSummary();
        std::string problem;
        try {
            part.LoadState(b.summary);
            if (part.Variants() != b.done) problem = "comptes incohérents";
            // A run stops on its rule only once the rule is met.
            else if (b.stoppedByUntil && !UntilMet(part, scale.until))
                problem = "arrêt sur --until alors que la règle n'est pas atteinte";
        } catch (const std::exception& e) {
            problem = e.what();
        }
        if (problem.empty() && !summary.Merge(part)) problem = "résumé d'une autre forme";
        if (!problem.empty()) {
            err << TerminalText("volute-sim " + std::string(merged ? "--merge" : "--checkpoint") +
                                " : '" + path +
                                "' : état abîmé (" + problem + ")")
                << '\n';
            return 2;
        }
    }
    bool stoppedByRule = state.stoppedByUntil;
    plan.first = state.first + state.done;
    plan.count = stoppedByRule ? plan.first : state.end;

    // The handlers come first: a signal that finds the samples' temporary
    // file created stops the run cleanly.
    interrupted = false;
    stopSignal = 0;
    struct sigaction action {
    }, previous[std::size(kStopSignals)]{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &previous[i]);

    // The samples of the shards put end to end are those of the whole: only
    // the first has the header.
    std::optional<TSamplesFile> samples;
    if (scale.samplesPath)
        samples.emplace(*scale.samplesPath, scale, summary.Results(), state.shard == 1);
    TProgress progress(state.end - state.first, ::isatty(STDERR_FILENO) == 1, err);
    std::optional<std::chrono::steady_clock::time_point> lastCheckpoint;
    std::string checkpointProblem;
    const auto checkpoint = [&] {
        if (!scale.checkpointPath || !checkpointProblem.empty()) return;
        if (!lastCheckpoint) RemoveStaleTemporaries(*scale.checkpointPath);
        state.done = summary.Variants();
        state.stoppedByUntil = stoppedByRule;
        state.summary = summary.State();
        WriteState(*scale.checkpointPath, state, checkpointProblem);
        lastCheckpoint = std::chrono::steady_clock::now();
    };

    TRunHooks hooks;
    hooks.consume = [&](const TVariantOutcome& o) {
        summary.Add(o);
        if (samples) samples->Add(o);
    };
    hooks.stopAfterChunk = [&](std::uint64_t) {
        if (!scale.until.empty()) stoppedByRule = UntilMet(summary, scale.until);
        if (scale.checkpointPath &&
            (!lastCheckpoint || std::chrono::steady_clock::now() - *lastCheckpoint >= kCheckpointEvery))
            checkpoint();
        return stoppedByRule;
    };
    hooks.tick = [&](std::uint64_t done) { progress.Update(state.done + done); };
    hooks.interrupt = &interrupted;
    if (plan.count > plan.first) RunVariants(plan, hooks);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &previous[i], nullptr);
    progress.Clear();
    const bool stopped =
        interrupted.load() && summary.Variants() < state.end - state.first && !stoppedByRule;
    checkpoint();
    state.done = summary.Variants();
    state.stoppedByUntil = stoppedByRule;

    int status = stopped ? 128 + stopSignal.load() : 0;
    if (!checkpointProblem.empty()) {
        err << TerminalText("Impossible d'écrire l'état dans '" + *scale.checkpointPath + "' : " +
                            checkpointProblem + ".")
            << '\n';
        status = 1;
    }
    if (scale.shard) {
        state.summary = summary.State();
        out << StateText(state);
    } else {
        const TDispersionReport report{summary,       scale.seed,    scale.variations, nominal,
                                       asked,         stoppedByRule, stopped};
        // The failures' reasons may come from a shard's file: escaped as on
        // standard error.
        out << (options.json ? JsonReport(report)
                             : EscapeControls(HumanReport(report, options.decimalSeparator), true));
    }
    if (samples && !samples->Finish()) {
        err << TerminalText("Impossible d'écrire les variantes dans '" + *scale.samplesPath +
                            "' : " + samples->Reason() + ".")
            << '\n';
        status = 1;
    }
    if (scale.plotPath && !SaveDispersionPlot(*scale.plotPath, summary, scale.variations,
                                              options.decimalSeparator)) {
        err << TerminalText("Impossible d'écrire l'image '" + *scale.plotPath + "'.") << '\n';
        status = 1;
    }
    return status;
}
