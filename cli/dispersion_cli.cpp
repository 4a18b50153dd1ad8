#include "cli/dispersion_cli.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

#include "cli/dispersion_maps.h"
#include "cli/dispersion_plot.h"
#include "cli/dispersion_state.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "dispersion/report.h"
#include "dispersion/study.h"
#include "engine/errors.h"
#include "geo/map.h"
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
    TSamplesFile(const std::string& path, bool header)
        : save_(path), file_(save_.Stream()), header_(header) {}

    bool Header() const { return header_; }
    void Add(const std::string& line) { file_ << line; }

    // Renames into place; false when anything was lost.
    bool Finish() { return save_.Commit(); }
    std::string Reason() const { return save_.Reason(); }

  private:
    TSaveFile save_;
    std::ostream& file_;
    bool header_;
};

// A progress line on standard error, redrawn at most five times a second.
class TProgress {
  public:
    TProgress(const TDispersionStudy& study, bool shown, std::ostream& err)
        : study_(study), shown_(shown), err_(err), start_(std::chrono::steady_clock::now()) {}

    void Update() {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        const TStudyProgress p =
            study_.Progress(std::chrono::duration<double>(now - start_).count());
        if (p.done < p.total && now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        const double fraction = static_cast<double>(p.done) / static_cast<double>(p.total);
        const int width = 30;
        const int filled = static_cast<int>(fraction * width);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), '-');
        char text[200];
        std::snprintf(text, sizeof text,
                      "\r[%s] %3d %% %llu/%llu vols, %.0f vols/s, reste %s ", bar.c_str(),
                      static_cast<int>(fraction * 100), static_cast<unsigned long long>(p.done),
                      static_cast<unsigned long long>(p.total), p.rate,
                      DurationText(p.secondsLeft).c_str());
        err_ << text << std::flush;
    }
    void Clear() {
        if (shown_) err_ << "\r\033[K" << std::flush;
    }

  private:
    const TDispersionStudy& study_;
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

namespace {

// Adds what was flown before to the study: the shards to merge, or the
// checkpoint to resume (which must be of this very study and shard). 0, or
// the exit status when a state does not belong.
int AddPartsBefore(TDispersionStudy& study, TDispersionState& state, const TScaleOptions& scale,
                   const std::vector<TDispersionState>* merged, std::ostream& err) {
    std::vector<std::pair<std::string, TDispersionState>> before;
    if (merged) {
        for (const TDispersionState& m : *merged) before.emplace_back(m.source, m);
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
            before.emplace_back(*scale.checkpointPath, std::move(resumed));
        } catch (const TStateError& e) {
            err << TerminalText("volute-sim --checkpoint : '" + *scale.checkpointPath + "' : " +
                                e.what())
                << '\n';
            return 2;
        }
    }
    for (const auto& [path, b] : before) {
        const std::string problem = study.AddPart(b.summary, b.done, b.stoppedByUntil, !merged);
        if (!problem.empty()) {
            err << TerminalText("volute-sim " + std::string(merged ? "--merge" : "--checkpoint") +
                                " : '" + path + "' : état abîmé (" + problem + ")")
                << '\n';
            return 2;
        }
    }
    return 0;
}

// The state of the study as it stands, for --shard and --checkpoint.
TDispersionState StateNow(const TDispersionStudy& study, TDispersionState state) {
    state.done = study.Done();
    state.stoppedByUntil = study.StoppedByRule();
    state.summary = study.SummaryState();
    return state;
}

// Flies the study with the run's outputs: the samples file, the progress
// line, the checkpoints, Ctrl+C. Returns the signal that stopped it, or 0;
// `problem` says why a checkpoint could not be written.
int FlyStudy(TDispersionStudy& study, const TDispersionState& state, const TScaleOptions& scale,
             std::optional<TSamplesFile>& samples, std::ostream& err, std::string& problem) {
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
    if (scale.samplesPath)
        samples.emplace(*scale.samplesPath, state.shard == 1);
    TProgress progress(study, ::isatty(STDERR_FILENO) == 1, err);
    std::optional<std::chrono::steady_clock::time_point> lastCheckpoint;
    const auto checkpoint = [&] {
        if (!scale.checkpointPath || !problem.empty()) return;
        if (!lastCheckpoint) RemoveStaleTemporaries(*scale.checkpointPath);
        WriteState(*scale.checkpointPath, StateNow(study, state), problem);
        lastCheckpoint = std::chrono::steady_clock::now();
    };

    TStudyRun run;
    run.threads = scale.Threads();
    if (samples) {
        run.samples = [&](const std::string& line) { samples->Add(line); };
        run.samplesHeader = samples->Header();
    }
    run.afterChunk = [&] {
        if (scale.checkpointPath &&
            (!lastCheckpoint || std::chrono::steady_clock::now() - *lastCheckpoint >= kCheckpointEvery))
            checkpoint();
    };
    run.tick = [&] { progress.Update(); };
    run.interrupt = &interrupted;
    study.Run(run);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &previous[i], nullptr);
    progress.Clear();
    checkpoint();
    return study.Interrupted() ? stopSignal.load() : 0;
}

// The second design's nominal inputs given to the study, once its nominal
// flight is flown; 0, or the exit status with the message on `err`.
int SetPaired(TDispersionStudy& study, const TSimOptions& paired, const std::string& path,
              std::ostream& err) {
    const std::string where = "volute-sim --paired : '" + path + "' : ";
    TFlightInputs inputs;
    try {
        inputs = FlightInputsOf(paired);
        RunFlight(inputs);
    } catch (const std::exception& e) {
        err << TerminalText(where + "vol nominal : " +
                            RunErrorText(e, paired.texts, paired.decimalSeparator, fnBatchKey))
            << '\n';
        return 1;
    }
    if (inputs.twoStage != study.Setup().nominal.twoStage) {
        err << TerminalText(where + (inputs.twoStage ? "la conception est bi-étage, pas les "
                                                       "entrées courantes"
                                                     : "les entrées courantes sont bi-étage, pas "
                                                       "la conception") +
                            " : leurs résultats ne se comparent pas")
            << '\n';
        return 2;
    }
    if (const std::string problem = WindVariationProblem(inputs, study.Setup().variations);
        !problem.empty()) {
        err << TerminalText(where + "--vary " + problem) << '\n';
        return 2;
    }
    study.SetPaired(std::move(inputs), path);
    return 0;
}

}  // namespace

int RunDispersion(const TSimOptions& options, const TScaleOptions& givenScale, std::ostream& out,
                  std::ostream& err, const std::vector<TDispersionState>* merged,
                  const TSimOptions* paired) {
    TStudySetup setup;
    std::optional<TDispersionStudy> study;
    TScaleOptions scale = givenScale;
    try {
        setup.nominal = FlightInputsOf(options);
        // The field's files are read once, with the pad's position of the
        // flight; a merged study carries its field read.
        if (!scale.field) {
            try {
                scale.field = ReadLandingField(scale.fieldChoice, PadOf(setup.nominal),
                                               options.decimalSeparator);
            } catch (const EAreaRefused& e) {
                err << TerminalText(std::string("volute-sim : ") + e.what()) << '\n';
                return 2;
            }
        }
        setup.field = *scale.field;
        // The rules on the landings need them, and the share outside a
        // field (a design's field is only known here).
        const TLandingRows rows =
            LandingRows(setup.nominal, setup.variations, setup.field.Set());
        const std::size_t clouds = CloudKinds(setup.nominal.twoStage, rows.landing, rows.ballistic).size();
        for (const TUntil& rule : scale.until)
            if ((rule.kind == ukRadius && rule.result >= clouds) ||
                (rule.kind == ukOutside && !setup.field.Set())) {
                err << TerminalText(rule.kind == ukOutside
                                        ? "volute-sim : --until outside=… demande un terrain "
                                          "(--field-radius, --field ou --keep-out)"
                                        : "volute-sim : --until sur un rayon de chute : ce vol "
                                          "ne rapporte pas ce point de chute")
                    << '\n';
                return 2;
            }
        setup.variations = scale.variations;
        setup.seed = scale.seed;
        setup.asked = *scale.dispersion;
        setup.until = scale.until;
        setup.exceed = scale.exceed;
        setup.rules = scale.rules;
        if (const std::string problem = WindVariationProblem(setup.nominal, setup.variations);
            !problem.empty()) {
            err << TerminalText("volute-sim : --vary " + problem) << '\n';
            return 2;
        }
        TDispersionState part;
        part.study = StudyOf(options, scale);
        if (scale.shard) part.shard = scale.shard->index;
        std::tie(setup.first, setup.end) = ShardRange(setup.asked, part.shard, part.study.shards);
        study.emplace(std::move(setup));
    } catch (const std::exception& e) {
        err << TerminalText("Vol nominal : " + RunErrorText(e, options.texts,
                                                           options.decimalSeparator, fnOption))
            << '\n';
        return 1;
    }
    if (paired)
        if (const int status = SetPaired(*study, *paired, *scale.pairedPath, err)) return status;
    if (DispersionMapsWanted(options))
        if (const auto problem = DispersionMapProblem(study->Setup().nominal)) {
            err << TerminalText(*problem) << '\n';
            return 1;
        }
    TDispersionState state;
    state.study = StudyOf(options, scale);
    if (scale.shard) state.shard = scale.shard->index;
    state.first = study->Setup().first;
    state.end = study->Setup().end;
    // Where the flights land is known once the nominal flight is: without a
    // landing to draw, the picture is refused as a usage error, before any
    // flight.
    if (scale.zonePlotPath && study->SummaryCopy().Zone().Kinds().empty()) {
        err << TerminalText("volute-sim : --zone-plot " + *scale.zonePlotPath +
                            " : cette dispersion ne donne aucun point de chute (ni vent, ni "
                            "parachute, rien en travers du plan)")
            << "\nVoir volute-sim --help.\n";
        return 2;
    }
    if (const int status = AddPartsBefore(*study, state, scale, merged, err)) return status;

    std::optional<TSamplesFile> samples;
    std::string checkpointProblem;
    const int signal = FlyStudy(*study, state, scale, samples, err, checkpointProblem);
    int status = signal ? 128 + signal : 0;
    if (!checkpointProblem.empty()) {
        err << TerminalText("Impossible d'écrire l'état dans '" + *scale.checkpointPath + "' : " +
                            checkpointProblem + ".")
            << '\n';
        status = 1;
    }
    if (scale.shard) {
        out << StateText(StateNow(*study, state));
    } else {
        // As for one flight, the nominal flight failing a rule gives 3; a
        // shard leaves that to its merge.
        if (status == 0 && AnyFailed(study->NominalChecks())) status = 3;
        // The failures' reasons may come from a shard's file: escaped as on
        // standard error.
        out << (options.json ? study->JsonText()
                             : EscapeControls(study->HumanText(options.decimalSeparator), true));
    }
    if (samples && !samples->Finish()) {
        err << TerminalText("Impossible d'écrire les variantes dans '" + *scale.samplesPath +
                            "' : " + samples->Reason() + ".")
            << '\n';
        status = 1;
    }
    if (scale.plotPath && !SaveDispersionPlot(*scale.plotPath, study->SummaryCopy(),
                                              scale.variations, options.decimalSeparator)) {
        err << TerminalText("Impossible d'écrire l'image '" + *scale.plotPath + "'.") << '\n';
        status = 1;
    }
    if (DispersionMapsWanted(options) &&
        !WriteDispersionMaps(options, study->Setup().nominal, study->SummaryCopy().Zone(), err))
        status = 1;
    if (scale.zonePlotPath && !SaveLandingZonePlot(*scale.zonePlotPath, study->SummaryCopy(),
                                                   options.decimalSeparator)) {
        err << TerminalText("Impossible d'écrire l'image '" + *scale.zonePlotPath + "'.") << '\n';
        status = 1;
    }
    return status;
}
