/*
 * Flies one flight, or several together, with a TFlightRecorder that fills a TFlightRecord's
 * flight with points and events and counts the points of each series, then turns a finished record
 * into the ordered JSON object that --json and --batch print. FlyRecorded runs RunFlight and can
 * pass each notification to a second observer as well. FlyRecordedTogether gives each input its
 * own recorder, lets RunFlights drive them all, and stores each flight's exception instead of
 * throwing it. A successful flight gets its results, its inputs and its map results; a failed one
 * keeps only its counts and its started flag. FlightJson then reads results, texts, counts, events
 * and warnings from the record.
 */
#include "cli/flight_record.h"

#include <deque>
#include <utility>
#include <vector>

#include "cli/text.h"
#include "files/jsontext.h"
#include "geo/map.h"
#include "results/export.h"
#include "results/resulttable.h"


void FlyRecorded(const TFlightInputs& inputs, TFlightRecord& record,
                 const TMathErrorHandler& onMathError, TFlightObserver* also) {
    // The recorder writes straight into record.flight, so whatever it stored before a throw stays
    // in the record after the exception leaves this function.
    TFlightRecorder recorder(record.flight, onMathError, PathsInFlightOrder(inputs),
                             record.keepPoints);
    // TBothObservers is built even when `also` is null, with the recorder in both places, but it
    // is not used then: `told` refers to the recorder alone, so no notification reaches the
    // recorder twice.
    TBothObservers both(recorder, also ? *also : recorder);
    TFlightObserver& told = also ? static_cast<TFlightObserver&>(both) : recorder;
    try {
        record.results = RunFlight(inputs, told);
    } catch (...) {
        record.started = recorder.Started();
        record.counts = recorder.Counts();
        throw;
    }
    // RunFlight returned, so started is set without asking the recorder.
    record.started = true;
    record.counts = recorder.Counts();
    record.flight.inputs = inputs;
    AddMapResults(record.results, inputs);
}

void FlyRecordedTogether(std::span<const TFlightInputs> inputs, std::span<TFlightRecord*> records,
                         std::span<std::exception_ptr> errors) {
    // A deque, because emplace_back on a deque never relocates the earlier elements: the pointers
    // already pushed into `observers` stay valid while more recorders are added. A vector could
    // reallocate and leave them dangling.
    std::deque<TFlightRecorder> recorders;
    std::vector<TFlightObserver*> observers;
    // inputs, records and errors are indexed together, so records and errors need at least
    // inputs.size() entries and no record pointer may be null.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        TFlightRecord& record = *records[i];
        // Each recorder here gets an empty math error handler, while FlyRecorded uses the one its
        // caller passes.
        observers.push_back(&recorders.emplace_back(record.flight, TMathErrorHandler{},
                                                    PathsInFlightOrder(inputs[i]),
                                                    record.keepPoints));
    }
    std::vector<TFlightOutcome> outcomes(inputs.size());
    // Every outcome holds either the results or an exception pointer; nothing is thrown out of
    // this call for a single flight's fault.
    RunFlights(inputs, outcomes, observers);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        TFlightRecord& record = *records[i];
        record.counts = recorders[i].Counts();
        errors[i] = outcomes[i].error;
        // A failed flight keeps its counts and started flag but not its results, inputs or map
        // results, just as FlyRecorded's catch leaves them.
        if (errors[i]) {
            record.started = recorders[i].Started();
            continue;
        }
        record.results = outcomes[i].results;
        record.started = true;
        record.flight.inputs = inputs[i];
        AddMapResults(record.results, inputs[i]);
    }
}

TJson FlightJson(const TFlightRecord& record, const TResultTexts& t) {
    const TFlightResults& r = record.results;
    TJson out;
    // The results of the original window are written for both stages in
    // either mode, then whether the run had two stages; where the stages
    // land only with a wind or a parachute, so that a flight without either
    // is written as it always was.
    TJson results, texts;
    // First pass: only the rows shown in every case, so their keys come first in the ordered
    // object. Texts are taken only for stage-1 rows, so one text key is written even when a result
    // has a row per stage.
    for (const TResultRow& row : kResults) {
        if (row.shown != rsAlways) continue;
        results[std::string(row.json)] = r.*row.value;
        if (row.stage == 1) texts[std::string(row.textKey)] = t.*row.text;
    }
    results["twoStage"] = r.twoStage;
    const TFlightInputs& in = record.flight.inputs;
    const TResultsShown landing{.twoStage = r.twoStage,
                                .landing = ReportsLanding(in),
                                .ballistic = r.ballistic,
                                .space = ReportsGround(in),
                                .map = ReportsMap(in)};
    // Second pass: the rows that depend on the flags in `landing`. Rows shown in every case are
    // skipped, since the first pass already wrote them, and a stage-1 row with an empty textKey
    // adds no text.
    for (const TResultRow& row : kResults) {
        if (row.shown == rsAlways || !Shows(row, landing)) continue;
        results[std::string(row.json)] = r.*row.value;
        if (row.stage == 1 && !row.textKey.empty()) texts[std::string(row.textKey)] = t.*row.text;
    }
    out["results"] = std::move(results);
    out["texts"] = std::move(texts);
    out["points"] = {{"Series1", record.counts[siSeries1]},
                     {"Series2", record.counts[siSeries2]},
                     {"Series3", record.counts[siSeries3]}};
    TJson list = TJson::array();
    for (const TFlightEvent& e : record.flight.events) {
        list.push_back({{"name", EventName(e.kind)},
                        {"stage", e.stage},
                        {"step", e.step},
                        {"t", e.t},
                        {"x", e.x},
                        {"z", e.z}});
        // Out of the plane an event has its y as well.
        if (landing.space) list.back()["y"] = e.y;
    }
    out["events"] = std::move(list);
    // Zero means no warning, and then the "warnings" key is left out entirely. Otherwise each
    // warning in kFlightWarnings that Warns reports is listed in that table's order.
    if (r.warnings != 0) {
        TJson warnings = TJson::array();
        for (const TFlightWarning w : kFlightWarnings)
            if (r.Warns(w)) warnings.push_back({{"name", WarningName(w)}, {"text", WarningText(w)}});
        out["warnings"] = std::move(warnings);
    }
    return out;
}

// An indent of -1 makes JsonText write the object on one line.
std::string JsonLine(const TJson& json) {
    // The texts of a batch line's errors may quote a motor file's bytes:
    // what is not UTF-8 is replaced, not written as it came.
    return JsonText(json, -1, TJson::error_handler_t::replace);
}
