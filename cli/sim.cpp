#include "cli/sim.h"

#include <istream>
#include <optional>
#include <ostream>
#include <utility>

#include "cli/batch.h"
#include "cli/checks_cli.h"
#include "cli/dispersion_cli.h"
#include "cli/dispersion_maps.h"
#include "cli/dispersion_state.h"
#include "cli/flight_record.h"
#include "cli/measured_cli.h"
#include "cli/messages.h"
#include "cli/motors_cli.h"
#include "cli/options.h"
#include "design/design.h"
#include "geo/map.h"
#include "geo/track.h"
#include "engine/errors.h"
#include "inputs/inputs.h"
#include "results/export.h"
#include "results/format.h"
#include "savefile/savefile.h"
#include "savefile/savetarget.h"

namespace {

// What a mode did: its exit code, and whether it wrote to standard output,
// with the message to give if that output was lost.
struct TOutcome {
    int status = 0;
    bool wroteOut = false;
    const char* lostOut = "Impossible d'écrire les résultats sur la sortie standard.\n";
};


// The flight's track as a table, written row by row as the flight goes,
// and the map files once it has landed.
class TTrackOutputs {
  public:
    explicit TTrackOutputs(const TSimOptions& options) : options_(options) {}

    bool Wanted() const {
        return options_.trackPath || options_.kmlPath || options_.gpxPath || options_.geoJsonPath;
    }
    // Before the flight: the map files need the pad's position. Empty, or
    // why they cannot be written.
    std::string Prepare(const TFlightInputs& inputs) {
        inputs_ = inputs;
        ground_ = TGroundFrame(inputs.launchAzimuth);
        const bool maps = options_.kmlPath || options_.gpxPath || options_.geoJsonPath;
        if (const auto problem = MapFileProblem(inputs); problem && maps)
            return "Impossible d'écrire la carte : " + *problem + ".";
        if (const auto pad = PadOf(inputs); pad && !PadProblem(*pad)) {
            pad_ = *pad;
            frame_.emplace(*pad);
        }
        if (options_.trackPath) {
            table_.emplace(*options_.trackPath);
            table_->Stream() << TrackCsvHeader(frame_.has_value());
        }
        return {};
    }
    TTrackRecorder& Recorder() { return recorder_; }
    // After the flight (`landed`: it reached the ground): every file, each
    // whole or not at all; false, with the message on `err`, when one is lost.
    bool Write(const TFlightResults& results, bool landed, std::ostream& err) {
        bool ok = true;
        if (table_ && !table_->Commit()) {
            err << TerminalText("Impossible d'écrire la trace dans '" + *options_.trackPath +
                                "' : " + table_->Reason() + ".")
                << '\n';
            ok = false;
        }
        if (!landed || !pad_) return ok;
        const TMapFlight map = MapFlightOf(recorder_, results, inputs_, *pad_);
        return WriteMapFiles(map, options_, true, err) && ok;
    }

  private:
    const TSimOptions& options_;
    TFlightInputs inputs_;
    TGroundFrame ground_{0.0};
    std::optional<TPadPosition> pad_;
    std::optional<TMapFrame> frame_;
    std::optional<TSaveFile> table_;
    TTrackRecorder recorder_{[this](const TTrackRow& row) {
        if (table_)
            table_->Stream() << TrackCsvRow(row, ground_,
                                            frame_ ? &*frame_ : nullptr, inputs_.padAltitude);
    }};
};

// One flight: its five texts, or its JSON, and its points when asked.
TOutcome SingleRun(const TSimOptions& options, const TSimStreams& s) {
    TFlightRecord record;
    record.keepPoints = options.pointsPath.has_value();
    const auto onMathError = [&](std::string_view function, std::string_view kind) {
        s.err << TerminalText(MathErrorText(function, kind)) << '\n';
    };
    TOutcome outcome;
    TTrackOutputs track(options);
    bool landed = false;
    // The measured flight, compared as the points come.
    std::optional<TLogComparer> comparer;
    std::optional<TMeasuredOutcome> measured;
    if (!options.flightLog.empty()) comparer.emplace(options.flightLog);
    try {
        const TFlightInputs inputs = FlightInputsOf(options);
        if (track.Wanted()) {
            if (const std::string problem = track.Prepare(inputs); !problem.empty()) {
                s.err << TerminalText(problem) << '\n';
                return {1};
            }
        }
        TFlightObserver* also = track.Wanted() ? &track.Recorder() : nullptr;
        std::optional<TBothObservers> both;
        if (comparer) {
            if (also) also = &both.emplace(*comparer, *also);
            else also = &*comparer;
        }
        FlyRecorded(inputs, record, onMathError, also);
        landed = true;
        if (comparer) {
            measured.emplace();
            measured->samples = options.flightLog.size();
            measured->comparison = comparer->Comparison();
            if (options.fitCx) measured->fit = FitCx(inputs, options.flightLog);
        }
        if (options.ortho) {
            TSeriesData& series1 = record.flight.series1;
            const auto before = series1.Count();
            AddEqualAxesPoints(series1, record.results.maxRange1, record.results.maxAltitude1);
            record.counts[siSeries1] += series1.Count() - before;
        }
    } catch (const std::exception& e) {
        // Anything a run may raise (memory exhausted, say) ends it the same
        // way; a refused field is named by its option (one a design gave was
        // refused with the design).
        s.err << TerminalText(RunErrorText(e, options.texts, options.decimalSeparator, fnOption))
              << '\n';
        outcome.status = 1;
    }

    // After a fault the points emitted before it are kept, as the charts keep them.
    if (options.pointsPath && record.started) {
        if (*options.pointsPath == "-") {
            WritePointsCsv(s.out, record.flight);
            return {outcome.status, true, "Impossible d'écrire les points sur la sortie standard.\n"};
        }
        TSaveFile file(*options.pointsPath);
        WritePointsCsv(file.Stream(), record.flight);
        if (!file.Commit()) {
            s.err << TerminalText("Impossible d'écrire les points dans '" + *options.pointsPath +
                                  "' : " + file.Reason() + ".")
                  << '\n';
            return {1};
        }
    }
    if (track.Wanted() && (record.started || landed) &&
        !track.Write(record.results, landed, s.err))
        return {1};
    if (outcome.status != 0) return outcome;

    const TResultTexts texts = ResultTexts(record.results, options.decimalSeparator);
    // A flight that is not one to trust as it stands says so on standard error.
    s.err << WarningsText(record.results.warnings);
    std::vector<TCheckResult> checks;
    if (options.checks) {
        checks = CheckFlight(*options.checks, record.flight.inputs, record.results);
        if (AnyFailed(checks)) outcome.status = 3;
    }
    if (options.json) {
        TJson json = FlightJson(record, texts);
        if (options.checks) json["checks"] = ChecksJson(options.checks->rules, checks);
        if (measured) json["flightLog"] = MeasuredJson(*measured);
        s.out << JsonLine(json) << '\n';
    } else {
        s.out << FlightResultsText(record.results, record.flight.inputs, options.decimalSeparator);
        if (options.checks)
            s.out << EscapeControls(
                ChecksText(options.checks->rules, checks, options.decimalSeparator), true);
        if (measured) s.out << MeasuredText(*measured, options.decimalSeparator);
    }
    outcome.wroteOut = true;
    return outcome;
}

TOutcome RunMode(const TCommandLine& c, const TSimStreams& s,
                 const std::vector<TDispersionState>* merged = nullptr) {
    const TSimOptions& options = c.options;
    if (options.help) {
        s.out << Usage(options.decimalSeparator);
        return {0, true};
    }
    if (options.version) {
        s.out << "volute-sim " << VOLUTE_VERSION << '\n';
        return {0, true};
    }
    // A file that cannot be written is said before any flight, not after a
    // million of them.
    const std::pair<const std::optional<std::string>*, const char*> outputs[] = {
        {&options.pointsPath, "les points"},
        {&c.scale.samplesPath, "les variantes"},
        {&c.scale.plotPath, "l'image"},
        {&c.scale.zonePlotPath, "l'image"},
        {&c.scale.checkpointPath, "l'état"},
        {&options.trackPath, "la trace"},
        {&options.kmlPath, "la carte"},
        {&options.gpxPath, "la carte"},
        {&options.geoJsonPath, "la carte"}};
    for (const auto& [path, what] : outputs) {
        if (!*path || **path == "-") continue;
        if (const std::string problem = OutputProblem(**path); !problem.empty()) {
            s.err << TerminalText(std::string("Impossible d'écrire ") + what + " dans '" + **path +
                                  "' : " + problem + ".")
                  << '\n';
            return {1};
        }
    }
    TMotorSet motors;
    if (!LoadSimMotors(options.motorFiles, motors, s.err)) return {1};
    TSimOptions flown = options;
    flown.motors = &motors;
    TScaleOptions scale = c.scale;
    // A design's texts under the options given after it; its carried
    // motors (or a merged study's) are flown before any other of their names.
    std::optional<TDesignMotors> designMotors;
    std::optional<TFieldChoice> designField;
    TRulesChoice designRules;
    std::vector<TCarriedMotor> carried = options.carried;
    if (options.designPath) {
        TDesign design;
        try {
            design = ReadDesignFile(*options.designPath);
        } catch (const EDesignRefused& e) {
            s.err << TerminalText(e.what()) << '\n';
            return {1};
        }
        // --two-stage and --ortho only ever tick a box.
        const TOwnInputs own{options.texts, options.fieldGiven,
                             options.twoStage ? std::optional(true) : std::nullopt,
                             options.ortho ? std::optional(true) : std::nullopt};
        TMergedDesign merged = MergeDesign(std::move(design), options.decimalSeparator, own);
        // A design that cannot fly is refused as the window refuses it; a
        // batch's lines may still give what it lacks.
        if (!c.scale.batch && !options.listMotors)
            if (const auto refusal = DesignRefusal(*options.designPath, merged,
                                                   options.decimalSeparator, &motors,
                                                   options.fieldGiven)) {
                s.err << TerminalText(*refusal) << '\n';
                return {1};
            }
        flown.texts = std::move(merged.texts);
        flown.twoStage = merged.twoStage;
        flown.ortho = merged.ortho;
        carried = std::move(merged.motors);
        if (!merged.windProfile.empty()) flown.windProfile = std::move(merged.windProfile);
        // The design's field, unless the command line gives one.
        if (c.scale.dispersion && scale.fieldChoice.Empty() && !scale.field)
            scale.fieldChoice = std::move(merged.field);
        else if (options.check)
            designField = std::move(merged.field);
        // The design's safety rules, for --check, under --rules and --ceiling.
        designRules = std::move(merged.rules);
    }
    // --wind-profile, given on the command line, comes before a design's.
    if (options.windProfilePath) {
        try {
            flown.windProfile = ReadWindProfileFile(*options.windProfilePath);
        } catch (const EProfileRefused& e) {
            s.err << TerminalText(e.what()) << '\n';
            return {1};
        }
    }
    if (options.flightLogPath) {
        try {
            flown.flightLog = ReadFlightLogFile(*options.flightLogPath, options.logUnits);
        } catch (const ELogRefused& e) {
            s.err << TerminalText(e.what()) << '\n';
            return {1};
        }
    }
    if (!carried.empty()) {
        designMotors.emplace(carried, &motors);
        flown.motors = &*designMotors;
    }
    // What a dispersion's state carries: the file motors its fields name.
    if (c.scale.dispersion) flown.carried = MotorsToCarry(flown.texts, motors, carried);
    if (options.listMotors) {
        ListMotors(motors, options.json, options.decimalSeparator, s.out);
        return {0, true};
    }
    // --check: the rules read before any flight; the field of the command
    // line, else the design's.
    if (options.check && !scale.rules) {
        TFieldChoice field = scale.fieldChoice;
        if (field.Empty() && designField) field = *designField;
        std::optional<TPadPosition> pad;
        try {
            pad = PadOf(FlightInputsOf(flown));
        } catch (const std::exception&) {
            // The flight says why its inputs do not read.
        }
        std::optional<std::string> rulesPath = options.rulesPath;
        if (!rulesPath && !designRules.file.empty()) rulesPath = designRules.file;
        std::optional<double> ceiling = options.ceiling;
        if (!ceiling && !designRules.ceiling.empty()) {
            bool valid = true;
            ceiling = ReadCeiling(designRules.ceiling, options.decimalSeparator, valid);
            if (!valid) {
                std::string message = "'" + *options.designPath + "' : \"rules\" : le plafond « ";
                message += designRules.ceiling;
                message += " » n'est pas une altitude en mètres strictement positive.";
                s.err << TerminalText(message) << '\n';
                return {1};
            }
        }
        try {
            flown.checks =
                MakeCheckSetup(rulesPath, ceiling, field, pad, options.decimalSeparator);
        } catch (const std::exception& e) {
            s.err << TerminalText(e.what()) << '\n';
            return {1};
        }
        // A dispersion judges each of its flights by them.
        if (c.scale.dispersion) scale.rules = flown.checks->rules;
    }
    if (c.scale.batch) {
        if (!RunBatch(s.in, s.out, flown, c.scale.Threads())) return {1, true};
        return {flown.checks && flown.checks->failed ? 3 : 0, true};
    }
    // --paired: the second design whole, no option of the command line
    // changing it, its carried motors flown before any other of their names.
    std::optional<TSimOptions> paired;
    std::optional<TDesignMotors> pairedMotors;
    if (c.scale.dispersion && c.scale.pairedPath) {
        TDesign design;
        try {
            design = ReadDesignFile(*c.scale.pairedPath);
        } catch (const EDesignRefused& e) {
            s.err << TerminalText(std::string("volute-sim --paired : ") + e.what()) << '\n';
            return {1};
        }
        TMergedDesign second = MergeDesign(std::move(design), options.decimalSeparator);
        paired.emplace();
        paired->decimalSeparator = options.decimalSeparator;
        paired->texts = std::move(second.texts);
        paired->twoStage = second.twoStage;
        paired->windProfile = std::move(second.windProfile);
        paired->motors = &motors;
        if (!second.motors.empty()) {
            pairedMotors.emplace(std::move(second.motors), &motors);
            paired->motors = &*pairedMotors;
        }
    }
    if (c.scale.dispersion)
        return {RunDispersion(flown, scale, s.out, s.err, merged, paired ? &*paired : nullptr),
                true};
    return SingleRun(flown, s);
}

}  // namespace

int RunVoluteSim(const std::vector<std::string>& args, const std::string& localeSeparator,
                 const TSimStreams& s) {
    TCommandLine c;
    try {
        c = ParseCommandLine(args, localeSeparator);
    } catch (const TUsageError& e) {
        s.err << TerminalText(std::string("volute-sim : ") + e.what())
              << "\nVoir volute-sim --help.\n";
        return 2;
    }
    // A merge runs the study of its shards, with the output's form asked:
    // nothing else is taken from the files.
    std::vector<TDispersionState> shards;
    if (c.scale.merge && !c.options.help && !c.options.version) {
        try {
            shards = ReadShards(c.scale.mergeFiles);
            // --check asks that the shards judged their flights.
            if (c.options.check && !shards.front().study.rules)
                throw TStateError("--check : les tranches ont été calculées sans --check, leurs "
                                  "vols ne sont pas contrôlés");
            c = StudyCommandLine(shards.front().study, c.options.json, c.scale.plotPath);
        } catch (const std::exception& e) {
            s.err << TerminalText(std::string("volute-sim --merge : ") + e.what()) << '\n';
            return 2;
        }
    }
    const TOutcome outcome = RunMode(c, s, shards.empty() ? nullptr : &shards);
    if (outcome.wroteOut) {
        s.out.flush();
        if (!s.out || s.outClosed) {
            s.err << outcome.lostOut;
            return 1;
        }
    }
    return outcome.status;
}
