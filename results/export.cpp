/*
 * Turns flights into text: a CSV of every series point, and the result, landing, ground and
 * warning lines of a run. The CSV goes WritePointsCsv → AppendFlight → AppendSeries, all sharing
 * one chunk string that is flushed to the stream whenever it reaches kChunk bytes and once more at
 * the end. The result texts pick rows of kResults by their `shown` class through ResultLines.
 * FlightResultsText decides from the inputs which groups follow the five results.
 */
#include "results/export.h"

#include <cerrno>
#include <ostream>
#include <sstream>
#include <utility>

#include "files/jsontext.h"
#include "results/resulttable.h"

namespace {

const char* ColourName(TPlotColour c) {
    switch (c) {
        case clYellow:
            return "clYellow";
        case clRed:
            return "clRed";
        case clBlue:
            return "clBlue";
        case clGreen:
            return "clGreen";
        case clPurple:
            return "clPurple";
    }
    // Reached only for a value outside the five named colours; such a point is written as red.
    return "clRed";
}

// Each point's line is appended to a chunk, handed to the stream whenever
// it has grown past a few pages, so that millions of points never sit in
// memory twice.
constexpr std::size_t kChunk = 1 << 16;

// Appends each point of `data` as `prefix` + `name`,x,y,colour; `colour`
// names them all when given, else each its own.
void AppendSeries(std::ostream& out, std::string& chunk, const TSeriesData& data,
                  const std::string& prefix, const char* name, const char* colour = nullptr) {
    for (const TSeriesPoint& p : data.Points()) {
        chunk += prefix;
        chunk += name;
        chunk += ',';
        chunk += ShortestText(p.x);
        chunk += ',';
        chunk += ShortestText(p.y);
        chunk += ',';
        chunk += colour ? colour : ColourName(PointColour(p.kind));
        chunk += '\n';
        // With kChunk = 65536, a chunk is flushed once it reaches at least that many bytes, so a
        // flushed chunk may exceed it by one line.
        if (chunk.size() >= kChunk) {
            out << chunk;
            chunk.clear();
        }
    }
}

void AppendFlight(std::ostream& out, std::string& chunk, const TFlight& flight,
                  const std::string& prefix) {
    // Only the three path and altitude series are written; the ground tracks never reach the CSV.
    const std::pair<const char*, const TSeriesData*> series[] = {
        {"Series1", &flight.series1}, {"Series2", &flight.series2}, {"Series3", &flight.series3}};
    for (const auto& [name, data] : series) AppendSeries(out, chunk, *data, prefix, name);
}

}  // namespace

void WritePointsCsv(std::ostream& out, const TFlight& current,
                    std::span<const TFlight* const> kept, const TSeriesData* measured) {
    // The flight column is left out only when there is neither a kept flight nor a measured one.
    const bool single = kept.empty() && !measured;
    std::string chunk = single ? "series,x,y,colour\n" : "flight,series,x,y,colour\n";
    // With the column, the current flight's lines start "0,".
    AppendFlight(out, chunk, current, single ? std::string() : std::string("0,"));
    for (std::size_t i = 0; i < kept.size(); ++i)
        AppendFlight(out, chunk, *kept[i], std::to_string(i + 1) + ',');
    if (measured) AppendSeries(out, chunk, *measured, "mesure,", "Series3", "clGray");
    // The last flush; with no points at all, this writes the header alone.
    out << chunk;
}

std::string PointsCsv(const TFlight& current, std::span<const TFlight* const> kept,
                      const TSeriesData* measured) {
    std::ostringstream out;
    WritePointsCsv(out, current, kept, measured);
    // Moving the stream lets str() hand over its buffer instead of copying it.
    return std::move(out).str();
}

namespace {

// The lines "caption value" of the results whose texts `shown` asks for:
// the rows of the panel, stage 1's (a stage-2 result is in its text).
std::string ResultLines(const TResultTexts& texts, bool shown(const TResultRow&)) {
    std::string text;
    for (const TResultRow& row : kResults) {
        // Stage-2 rows and rows off the panel are skipped: a stage-2 figure already appears inside
        // stage 1's text.
        if (row.stage != 1 || !row.panel || !shown(row)) continue;
        // `row.text` is a member pointer into TResultTexts, naming which text this row shows.
        const std::string& value = texts.*row.text;
        // A ballistic row with an empty text is dropped rather than printed as a caption alone.
        if ((row.shown == rsBallistic || row.shown == rsGroundBallistic) && value.empty()) continue;
        text += row.caption;
        text += ' ';
        text += value;
        text += '\n';
    }
    return text;
}

}  // namespace

std::string ResultsText(const TResultTexts& texts) {
    return ResultLines(texts, [](const TResultRow& row) { return row.shown == rsAlways; });
}

std::string LandingText(const TResultTexts& texts) {
    return ResultLines(texts, [](const TResultRow& row) {
        return row.shown == rsLanding || row.shown == rsBallistic;
    });
}

std::string GroundText(const TResultTexts& texts, bool map) {
    std::string text = ResultLines(texts, [](const TResultRow& row) {
        return row.shown == rsGround || row.shown == rsGroundBallistic;
    });
    // The map rows come after all the ground rows.
    if (map)
        text += ResultLines(texts, [](const TResultRow& row) { return row.shown == rsMap; });
    return text;
}

std::string WarningsText(unsigned warnings) {
    std::string text;
    for (const TFlightWarning w : kFlightWarnings)
        if (warnings & w) text += WarningText(w) + '\n';
    return text;
}

bool ReportsLanding(const TFlightInputs& in) {
    // A run that reports ground positions also reports landing, even with no wind or parachute.
    return in.wind != 0.0 || in.parachute1 != 0.0 || in.parachute2 != 0.0 || ReportsGround(in);
}

std::string FlightResultsText(const TFlightResults& results, const TFlightInputs& inputs,
                              std::string_view decimalSeparator) {
    const TResultTexts texts = ResultTexts(results, decimalSeparator);
    std::string text = ResultsText(texts);
    if (ReportsLanding(inputs)) text += LandingText(texts);
    // Because ReportsGround implies ReportsLanding, the ground lines always follow the landing
    // lines.
    if (ReportsGround(inputs)) text += GroundText(texts, ReportsMap(inputs));
    return text;
}

const char* WriteErrorReason(int error) {
    switch (error) {
        case ENOSPC:
            return "plus de place sur le disque";
        case EFBIG:
            return "la taille maximale d'un fichier est atteinte (limite du système)";
        case EDQUOT:
            return "le quota de disque est atteint";
        case ELOOP:
            return "trop de niveaux de liens symboliques";
        default:
            return nullptr;
    }
}
