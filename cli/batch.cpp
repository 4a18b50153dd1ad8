#include "cli/batch.h"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>

#include "cli/flight_record.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "design/design.h"
#include "dispersion/ordered_runner.h"
#include "engine/errors.h"
#include "inputs/fields.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"
#include "results/format.h"

namespace {

std::string Where(std::uint64_t lineNumber) {
    return "ligne " + std::to_string(lineNumber) + " : ";
}

// The outcome of one line; throws what reading it or flying it throws.
std::string LineOutcome(const std::string& line, std::uint64_t lineNumber,
                        const TSimOptions& options) {
    const auto error = [&](const std::string& message) {
        return ShortestJson(TJson{{"error", CutInTheMiddle(Where(lineNumber) + message)}});
    };
    TJson given;
    try {
        given = TJson::parse(line);
    } catch (const TJson::parse_error& e) {
        return error("JSON illisible à l'octet " + std::to_string(e.byte));
    } catch (const TJson::out_of_range&) {
        // A number beyond the double range, such as 1e309.
        return error("JSON illisible : un nombre dépasse les limites d'un double");
    }
    if (!given.is_object()) return error("un objet JSON est attendu");

    TFieldTexts texts = options.texts;
    bool twoStage = options.twoStage;
    // "design": the design file's fields, check box and motors, under the
    // line's other keys; a path is taken from the working directory.
    std::optional<TDesign> design;
    std::array<bool, kFields.size()> fromDesign{};
    if (const auto path = given.find("design"); path != given.end()) {
        if (!path->is_string()) return error("\"design\" attend le nom d'un fichier");
        try {
            design = ReadDesignFile(path->get<std::string>());
        } catch (const EDesignRefused& e) {
            return error(e.what());
        }
        texts = DesignTexts(*design, options.decimalSeparator);
        twoStage = design->twoStage;
        fromDesign.fill(true);
    }
    for (const auto& [key, value] : given.items()) {
        if (key == "design") continue;
        if (const auto problem =
                ApplyInputKey(key, value, options.decimalSeparator, texts, twoStage))
            return error(*problem);
        for (std::size_t f = 0; f < kFields.size(); ++f)
            if (kFields[f].option == key) fromDesign[f] = false;
    }

    TFlightRecord record;
    std::optional<TDesignMotors> designMotors;
    if (design) designMotors.emplace(std::move(design->motors), options.motors);
    try {
        TFlightInputs inputs = ReadFlightInputs(texts, twoStage, options.decimalSeparator);
        inputs.motors = designMotors ? &*designMotors : options.motors;
        FlyRecorded(inputs, record);
    } catch (const std::exception& e) {
        std::string text = RunErrorText(e, texts, options.decimalSeparator, fnBatchKey);
        // A refused field the design gave is named with its file.
        if (const auto* refused = dynamic_cast<const EFieldRefused*>(&e);
            refused && fromDesign[static_cast<std::size_t>(&refused->Field() - kFields.data())])
            text = "'" + given["design"].get<std::string>() + "' : " + text;
        return error(text);
    }
    return ShortestJson(FlightJson(record, ResultTexts(record.results, options.decimalSeparator),
                                   options.decimalSeparator));
}

}  // namespace

std::string BatchLine(const std::string& line, std::uint64_t lineNumber,
                      const TSimOptions& options) {
    // Whatever a line holds, it gets its own answer and the batch goes on.
    std::string message;
    try {
        return LineOutcome(line, lineNumber, options);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "erreur inconnue";
    }
    try {
        return ShortestJson(TJson{{"error", CutInTheMiddle(Where(lineNumber) + message)}});
    } catch (...) {
        return "{\"error\":\"" + Where(lineNumber) + "erreur inconnue\"}";
    }
}

bool RunBatch(std::istream& in, std::ostream& out, const TSimOptions& options, unsigned threads) {
    threads = std::max(1U, threads);
    TOrderedStages<std::string, std::string> stages;
    stages.read = [&](std::string& line) { return static_cast<bool>(std::getline(in, line)); };
    stages.work = [&](std::string& line, std::uint64_t n) { return BatchLine(line, n + 1, options); };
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
