#include "cli/batch.h"

#include <cstdint>
#include <istream>
#include <ostream>

#include "cli/flight_record.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "dispersion/ordered_runner.h"
#include "engine/errors.h"
#include "inputs/fields.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"
#include "results/format.h"

namespace {

// A JSON number as a field's text, written with the active separator.
std::string NumberText(double v, const std::string& separator) {
    std::string text = ShortestText(v);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text;
}

std::string Where(std::uint64_t lineNumber) {
    return "ligne " + std::to_string(lineNumber) + " : ";
}

}  // namespace

namespace {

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
    for (const auto& [key, value] : given.items()) {
        if (key == "two-stage") {
            if (!value.is_boolean()) return error("\"two-stage\" attend true ou false");
            twoStage = value.get<bool>();
            continue;
        }
        const TField* field = nullptr;
        for (const TField& f : kFields)
            if (f.option == key) field = &f;
        if (!field) return error("clé inconnue \"" + key + "\"");
        if (value.is_string())
            texts.*field->text = value.get<std::string>();
        else if (value.is_number() && field->kind == fkDecimal)
            texts.*field->text = NumberText(value.get<double>(), options.decimalSeparator);
        else
            return error("\"" + key + "\" attend un texte");
    }

    TFlightRecord record;
    try {
        TFlightInputs inputs = ReadFlightInputs(texts, twoStage, options.decimalSeparator);
        inputs.motors = options.motors;
        FlyRecorded(inputs, record);
    } catch (const std::exception& e) {
        return error(RunErrorText(e, texts, options.decimalSeparator, fnBatchKey));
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
