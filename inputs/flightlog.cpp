/*
 * Reads an altimeter's CSV log into time and height samples, refusing bad input with an
 * ELogRefused message naming the file, the line and the column. ReadFlightLog walks the lines
 * once. Before the header it skips preamble lines until one names both a time and a height column,
 * and takes the separator, column indexes and unit factors from it. After the header, each line
 * gives one sample, rebased on the first and checked to rise strictly in time. ReadFlightLogFile
 * only reads the file and hands its text on.
 */
#include "inputs/flightlog.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "files/linetext.h"
#include "files/readfile.h"
#include "inputs/inputs.h"

namespace {

std::string Quoted(std::string_view text) {
    return "« " + std::string(text) + " »";
}

// A cell without the spaces and the double quotes around it.
std::string_view Cell(std::string_view text) {
    // The cell is trimmed both before and after unquoting, so ` " 12 " ` gives 12. A lone `"` is
    // kept because unquoting needs at least two characters.
    text = TrimmedLine(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = TrimmedLine(text.substr(1, text.size() - 2));
    return text;
}

// Splits at every separator with no regard for quotes. "a,,b" gives three cells with an empty
// middle one, and an empty line gives one empty cell.
std::vector<std::string_view> Cells(std::string_view line, char separator) {
    std::vector<std::string_view> cells;
    for (;;) {
        const std::size_t end = line.find(separator);
        cells.push_back(Cell(line.substr(0, end)));
        if (end == std::string_view::npos) return cells;
        line.remove_prefix(end + 1);
    }
}

// The separator a line is written with: a tab, else a semicolon, else a comma.
char SeparatorOf(std::string_view line) {
    // A tab wins over a semicolon and a semicolon over a comma, wherever they stand in the line.
    if (line.find('\t') != std::string_view::npos) return '\t';
    if (line.find(';') != std::string_view::npos) return ';';
    return ',';
}

// ASCII only: accented capitals are left as they are, so "MÈTRES" does not match "mètres".
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A column's name and the unit it gives: "altitude (ft)", "Height[m]",
// "time_s".
struct TColumnName {
    std::string name;
    std::string unit;  // empty when none is given
};

// A bracketed unit counts only when its closing bracket ends the cell: "altitude (ft)" gives
// altitude and ft, while "alt (ft) max" is kept whole. Otherwise a trailing _s, _ms, _m or _ft is
// split off, so "time_ms" gives time and ms, and "baro_altitude" stays whole.
TColumnName ColumnName(std::string_view cell) {
    const std::string text = Lower(cell);
    TColumnName column;
    const std::size_t open = text.find_first_of("([");
    if (open != std::string::npos) {
        const char close = text[open] == '(' ? ')' : ']';
        const std::size_t end = text.find(close, open + 1);
        if (end != std::string::npos &&
            TrimmedLine(std::string_view(text).substr(end + 1)).empty()) {
            column.name = TrimmedLine(std::string_view(text).substr(0, open));
            column.unit = TrimmedLine(std::string_view(text).substr(open + 1, end - open - 1));
            return column;
        }
    }
    column.name = text;
    const std::size_t underscore = text.rfind('_');
    if (underscore != std::string::npos) {
        const std::string suffix = text.substr(underscore + 1);
        if (suffix == "s" || suffix == "ms" || suffix == "m" || suffix == "ft") {
            column.name = text.substr(0, underscore);
            column.unit = suffix;
        }
    }
    return column;
}

constexpr std::string_view kTimeNames[] = {"time", "t", "temps", "timestamp"};
constexpr std::string_view kHeightNames[] = {
    "altitude", "alt", "height", "hauteur", "altitude agl", "height agl", "baro altitude"};

template <std::size_t N>
bool IsOneOf(const std::string& name, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// Matched after ASCII lowering, so "FT" and "Meters" are accepted. An empty name gives luNone.
TLogUnit LogUnitNamed(std::string_view name) {
    const std::string unit = Lower(name);
    if (unit == "m" || unit == "metres" || unit == "mètres" || unit == "meters") return luMetres;
    if (unit == "ft" || unit == "feet" || unit == "pieds") return luFeet;
    return luNone;
}

std::vector<TLogSample> ReadFlightLog(std::string_view text, std::string_view fileName,
                                      TLogUnit units) {
    const std::string file = "Relevé de vol " + Quoted(fileName);
    std::vector<TLogSample> samples;
    bool header = false;
    char separator = ',';
    std::size_t timeColumn = 0, heightColumn = 0;
    std::string timeName, heightName;
    double timeFactor = 1.0, heightFactor = 1.0;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        ++lineNumber;
        // Lines are counted from 1, with blank lines included.
        const std::string at = file + ", ligne " + std::to_string(lineNumber);
        if (line.empty()) continue;
        // A NUL byte ends the reading at once, whether it comes before or after the header.
        if (line.find('\0') != std::string_view::npos)
            throw ELogRefused(at + " : un caractère nul : ce n'est pas un texte");
        if (!header) {
            // A line naming a time or a height column is the header; any
            // other line before it is the altimeter's preamble.
            const char lineSeparator = SeparatorOf(line);
            const std::vector<std::string_view> cells = Cells(line, lineSeparator);
            std::optional<std::size_t> time, height;
            std::vector<TColumnName> names;
            // Only the first column of each kind is taken. A later duplicate, such as a second
            // "alt", is ignored.
            for (std::size_t k = 0; k < cells.size(); ++k) {
                names.push_back(ColumnName(cells[k]));
                if (!time && IsOneOf(names.back().name, kTimeNames)) time = k;
                if (!height && IsOneOf(names.back().name, kHeightNames)) height = k;
            }
            // A line naming neither column is preamble. A line naming only one of them is taken as
            // a header and refused.
            if (!time && !height) continue;
            if (!time)
                throw ELogRefused(at +
                                  " : l'en-tête n'a pas de colonne de temps (« time », "
                                  "« t », « temps », « time (s) »…)");
            if (!height)
                throw ELogRefused(at +
                                  " : l'en-tête n'a pas de colonne d'altitude ou de hauteur "
                                  "(« altitude », « alt », « height », « hauteur »…)");
            header = true;
            separator = lineSeparator;
            timeColumn = *time;
            heightColumn = *height;
            timeName = QuotedStart(cells[timeColumn]);
            heightName = QuotedStart(cells[heightColumn]);
            const std::string& timeUnit = names[timeColumn].unit;
            // A time column with no unit is read in seconds. With "ms", 1500 reads as 1.5 s.
            if (timeUnit == "ms")
                timeFactor = 0.001;
            else if (!timeUnit.empty() && timeUnit != "s")
                throw ELogRefused(at + ", colonne " + Quoted(timeName) +
                                  " : l'unité de temps doit être s ou ms");
            const std::string& heightUnit = names[heightColumn].unit;
            // A unit in the header wins but must agree with `units` when that is given. When the
            // header names none, `units` must supply it.
            TLogUnit given = units;
            if (!heightUnit.empty()) {
                const TLogUnit said = LogUnitNamed(heightUnit);
                if (said == luNone)
                    throw ELogRefused(at + ", colonne " + Quoted(heightName) +
                                      " : l'unité des hauteurs doit être m ou ft");
                if (units != luNone && said != units)
                    throw ELogRefused(at + ", colonne " + Quoted(heightName) +
                                      " : l'en-tête donne des " +
                                      (said == luFeet ? "pieds" : "mètres") +
                                      ", l'unité demandée est " + (units == luFeet ? "ft" : "m"));
                given = said;
            }
            if (given == luNone)
                throw ELogRefused(at + ", colonne " + Quoted(heightName) +
                                  " : l'unité des hauteurs n'est pas dite ; l'écrire dans "
                                  "l'en-tête (« altitude (m) », « altitude (ft) ») ou la donner "
                                  "(--log-units m ou ft)");
            heightFactor = given == luFeet ? kMetresPerFoot : 1.0;
            continue;
        }
        // Checked before the line is parsed, so exactly kLogMaxSamples samples are allowed and
        // only a further data line is refused.
        if (samples.size() == kLogMaxSamples)
            throw ELogRefused(at + " : plus de " + std::to_string(kLogMaxSamples) + " mesures");
        const std::vector<std::string_view> cells = Cells(line, separator);
        const auto value = [&](std::size_t column, const std::string& name, double factor) {
            const std::string where = at + ", colonne " + Quoted(name) + " : ";
            if (column >= cells.size()) throw ELogRefused(where + "la valeur manque");
            const std::string_view cell = cells[column];
            std::optional<double> v;
            // With comma-separated cells a decimal comma cannot occur, so only a point is read.
            // With semicolons or tabs, a comma is tried first and then a point. Both overflow and
            // malformed text leave v empty.
            if (separator == ',') {
                try {
                    v = StrToFloat(cell, ".");
                } catch (const std::exception&) {
                }
            } else {
                v = ReadEitherSeparator(cell, ",");
            }
            // The scaled value is tested, so a number that becomes infinite once turned into
            // metres or seconds is refused as not a number.
            if (!v || !std::isfinite(*v * factor))
                throw ELogRefused(where + Quoted(QuotedStart(cell)) + " n'est pas un nombre");
            return *v * factor;
        };
        // The braced list reads the time cell before the height cell, so a line wrong in both
        // reports its time.
        TLogSample s{value(timeColumn, timeName, timeFactor),
                     value(heightColumn, heightName, heightFactor)};
        // The front sample is still raw here. With a first line at 12.0 s and 300 m, a line at
        // 12.05 s and 301 m becomes 0.05 and 1.
        if (!samples.empty()) {
            s.t -= samples.front().t;
            s.height -= samples.front().height;
            if (!std::isfinite(s.t) || !std::isfinite(s.height))
                throw ELogRefused(at + " : trop loin de la première mesure");
            // The first sample is still raw, so the second line is compared with 0, the time the
            // first will get. A time equal to the one before is refused.
            const double previous = samples.size() == 1 ? 0.0 : samples.back().t;
            if (!(s.t > previous))
                throw ELogRefused(at + ", colonne " + Quoted(timeName) + " : le temps " +
                                  Quoted(QuotedStart(cells[timeColumn])) +
                                  " ne dépasse pas celui de la mesure d'avant : les temps "
                                  "doivent croître strictement");
        }
        samples.push_back(s);
    }
    if (!header)
        throw ELogRefused(file +
                          " : aucun en-tête nommant une colonne de temps et une colonne "
                          "d'altitude (par exemple « time (s),altitude (m) »)");
    // Only data lines count; the preamble and the header do not.
    if (samples.size() < kLogMinSamples)
        throw ELogRefused(file + " : " + std::to_string(samples.size()) +
                          " mesures seulement ; il en faut au moins " +
                          std::to_string(kLogMinSamples) + " pour comparer un vol");
    // The first sample is the pad: time 0, height 0.
    samples.front() = TLogSample{};
    // The sample chosen by MeasuredApogee must rise above the pad's 0, so a log that only stays
    // level or falls is refused.
    if (!(samples[MeasuredApogee(samples)].height > 0.0))
        throw ELogRefused(file +
                          " : la hauteur ne dépasse jamais celle de la première mesure "
                          "(le pas de tir)");
    return samples;
}

std::vector<TLogSample> ReadFlightLogFile(const std::string& path, TLogUnit units) {
    // A refusal's reason goes into the message; otherwise the text read is parsed with the path as
    // its name.
    auto read = ReadRegularFile(path, kLogMaxFileBytes);
    if (const auto* refused = std::get_if<TReadRefusal>(&read))
        throw ELogRefused("Impossible de lire le relevé de vol " + Quoted(path) + " : " +
                          refused->reason + ".");
    return ReadFlightLog(std::get<std::string>(read), path, units);
}
