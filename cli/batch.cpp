#include "cli/batch.h"

#include <array>
#include <ios>
#include <streambuf>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "cli/checks_cli.h"
#include "cli/flight_record.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "design/design.h"
#include "dispersion/ordered_runner.h"
#include "engine/errors.h"
#include "files/boundedjson.h"
#include "geo/field.h"
#include "geo/map.h"
#include "inputs/fields.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"
#include "results/format.h"

namespace {

std::string Where(std::uint64_t lineNumber) {
    return "ligne " + std::to_string(lineNumber) + " : ";
}

// The refusal of a line longer than kBatchMaxLineBytes.
std::string TooLongText() {
    return "la ligne dépasse " + std::to_string(kBatchMaxLineBytes / (1024 * 1024)) +
           " Mio : elle n'est pas lue";
}

}  // namespace

bool ReadBatchLine(std::istream& in, TBatchInputLine& line) {
    line.text.clear();
    line.tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (c == '\n') return true;
        if (line.tooLong) continue;
        if (line.text.size() < kBatchMaxLineBytes) {
            line.text.push_back(static_cast<char>(c));
        } else {
            // The rest of the line is read past, not kept.
            line.tooLong = true;
            std::string().swap(line.text);
        }
    }
}

namespace {

// A line read and ready to fly: its texts, the inputs read from them and
// the motors of the design it names, which the inputs fly.
struct TLineFlight {
    TFieldTexts texts;
    TFlightInputs inputs;
    std::optional<TDesignMotors> designMotors;
    // With --check and no field of the command line's: the field of the
    // line's design, read with the line's pad.
    std::optional<TLandingField> field;
};

std::string ErrorLine(std::uint64_t lineNumber, const std::string& message) {
    return JsonLine(TJson{{"error", CutInTheMiddle(Where(lineNumber) + message)}});
}

// Reads one line into `flight`; its answer instead when it cannot be flown.
// Throws what reading it throws beyond that.
std::optional<std::string> ReadLine(const std::string& line, std::uint64_t lineNumber,
                                    const TSimOptions& options, TLineFlight& flight) {
    const auto error = [&](const std::string& message) { return ErrorLine(lineNumber, message); };
    TJson given;
    try {
        given = ParseBoundedJson(line, "");
    } catch (const TJsonRefused& e) {
        return error(e.what());
    }
    if (!given.is_object()) return error("un objet JSON est attendu");

    // "design": the design file's fields, check box and motors, under the
    // line's other keys; a path is taken from the working directory.
    std::optional<TDesign> design;
    if (const auto path = given.find("design"); path != given.end()) {
        if (!path->is_string()) return error("\"design\" attend le nom d'un fichier");
        try {
            design = ReadDesignFile(path->get<std::string>());
        } catch (const EDesignRefused& e) {
            return error(e.what());
        }
    }
    TOwnInputs own{options.texts, {}, std::nullopt, std::nullopt};
    bool twoStage = options.twoStage;
    for (const auto& [key, value] : given.items()) {
        if (key == "design") continue;
        if (const auto problem =
                ApplyInputKey(key, value, options.decimalSeparator, own.texts, twoStage))
            return error(*problem);
        if (key == "two-stage") own.twoStage = twoStage;
        for (std::size_t f = 0; f < kFields.size(); ++f)
            if (kFields[f].option == key) own.given[f] = true;
    }

    TFieldTexts& texts = flight.texts;
    // The command line's profile, else the line's design's.
    std::vector<TProfileLevel> profile;
    TFieldChoice designField;
    if (design) {
        TMergedDesign merged = MergeDesign(std::move(*design), options.decimalSeparator, own);
        if (const auto refusal = DesignRefusal(given["design"].get<std::string>(), merged,
                                               options.decimalSeparator, options.motors, own.given))
            return error(*refusal);
        texts = std::move(merged.texts);
        twoStage = merged.twoStage;
        flight.designMotors.emplace(std::move(merged.motors), options.motors);
        profile = std::move(merged.windProfile);
        designField = std::move(merged.field);
    } else {
        texts = std::move(own.texts);
    }
    try {
        flight.inputs = ReadFlightInputs(texts, twoStage, options.decimalSeparator);
        flight.inputs.motors = flight.designMotors ? &*flight.designMotors : options.motors;
        flight.inputs.windProfile =
            options.windProfilePath || profile.empty() ? options.windProfile : std::move(profile);
    } catch (const std::exception& e) {
        // The line's own: the design's were refused with it.
        return error(RunErrorText(e, texts, options.decimalSeparator, fnBatchKey));
    }
    if (options.checks && !options.checks->field && !designField.Empty()) {
        try {
            flight.field =
                ReadLandingField(designField, PadOf(flight.inputs), options.decimalSeparator);
        } catch (const EAreaRefused& e) {
            return error(e.what());
        }
    }
    return std::nullopt;
}

// The answer of a line flown into `record`, or that ended with `error`.
std::string Answer(const TLineFlight& flight, const TFlightRecord& record,
                   const std::exception_ptr& error, std::uint64_t lineNumber,
                   const TSimOptions& options) {
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return ErrorLine(lineNumber, RunErrorText(e, flight.texts, options.decimalSeparator,
                                                      fnBatchKey));
        }
    }
    TJson json = FlightJson(record, ResultTexts(record.results, options.decimalSeparator));
    if (options.checks && flight.field) {
        // The line's design's field, judged by the rules with its rule added.
        TRuleSet rules = options.checks->rules;
        AddFieldRule(rules);
        const auto checks = RunChecks(rules, record.flight.inputs, record.results, &*flight.field);
        if (AnyFailed(checks)) options.checks->failed = true;
        json["checks"] = ChecksJson(rules, checks);
    } else if (options.checks) {
        json["checks"] = ChecksJson(options.checks->rules,
                                    CheckFlight(*options.checks, record.flight.inputs, record.results));
    }
    return JsonLine(json);
}

// `answer()`, or the error it ends with: whatever a line holds, it gets its
// own answer and the batch goes on.
template <class TAnswer>
std::string Guarded(std::uint64_t lineNumber, const TAnswer& answer) {
    std::string message;
    try {
        return answer();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "erreur inconnue";
    }
    try {
        return ErrorLine(lineNumber, message);
    } catch (...) {
        return "{\"error\":\"" + Where(lineNumber) + "erreur inconnue\"}";
    }
}

// How many lines a thread flies at once, in lockstep (RunFlights).
constexpr std::uint64_t kLinesTogether = 8;

// The answers of lines first, first + 1… into `answers`, the lines that can
// be flown flown together.
void BatchLines(std::span<TBatchInputLine> lines, std::uint64_t first, const TSimOptions& options,
                std::span<std::string> answers) {
    std::vector<TLineFlight> flights(lines.size());
    std::vector<std::size_t> flown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        answers[i] = Guarded(first + i, [&]() -> std::string {
            if (lines[i].tooLong) return ErrorLine(first + i, TooLongText());
            if (auto answer = ReadLine(lines[i].text, first + i, options, flights[i])) return *answer;
            flown.push_back(i);
            return {};
        });
    }
    std::vector<TFlightInputs> inputs;
    std::vector<TFlightRecord> records(flown.size());
    std::vector<TFlightRecord*> recordsOf;
    for (std::size_t k = 0; k < flown.size(); ++k) {
        inputs.push_back(flights[flown[k]].inputs);
        recordsOf.push_back(&records[k]);
    }
    std::vector<std::exception_ptr> errors(flown.size());
    try {
        FlyRecordedTogether(inputs, recordsOf, errors);
    } catch (...) {
        // Out of memory before any flight was told: each line alone.
        for (const std::size_t i : flown) answers[i] = BatchLine(lines[i].text, first + i, options);
        return;
    }
    for (std::size_t k = 0; k < flown.size(); ++k) {
        const std::size_t i = flown[k];
        answers[i] = Guarded(first + i, [&] {
            return Answer(flights[i], records[k], errors[k], first + i, options);
        });
    }
}

}  // namespace

std::string BatchLine(const std::string& line, std::uint64_t lineNumber,
                      const TSimOptions& options) {
    return Guarded(lineNumber, [&] {
        TLineFlight flight;
        if (auto answer = ReadLine(line, lineNumber, options, flight)) return *answer;
        TFlightRecord record;
        std::exception_ptr error;
        try {
            FlyRecorded(flight.inputs, record);
        } catch (...) {
            error = std::current_exception();
        }
        return Answer(flight, record, error, lineNumber, options);
    });
}

bool RunBatch(std::istream& in, std::ostream& out, const TSimOptions& options, unsigned threads) {
    threads = std::max(1U, threads);
    TOrderedStages<TBatchInputLine, std::string> stages;
    stages.read = [&](TBatchInputLine& line) { return ReadBatchLine(in, line); };
    stages.workTogether = [&](std::span<TBatchInputLine> lines, std::uint64_t n,
                              std::span<std::string> answers) {
        BatchLines(lines, n + 1, options, answers);
    };
    stages.together = kLinesTogether;
    stages.consume = [&](std::string& text, std::uint64_t) {
        text += '\n';
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return true;
    };
    // What is done goes out before waiting for more.
    stages.waiting = [&] { out.flush(); };
    // Lines read but not yet written: at most 64 per thread.
    RunOrdered(stages, threads, 64ULL * threads);
    out.flush();
    return static_cast<bool>(out);
}
