/*
 * Reads a wind profile's CSV text into levels, and writes levels back as such text.
 * ReadWindProfile walks the text line by line: it skips empty and '#' lines, demands the header
 * first, then reads each further line as three point-decimal numbers, and the first bad line
 * throws EProfileRefused naming the file and the line. ReadWindProfileFile only fetches the
 * bounded file and hands its text on. ProfileProblem applies the same count and order limits, plus
 * finiteness, and returns a message instead of throwing.
 */
#include "inputs/windprofile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

#include "files/linetext.h"
#include "files/readfile.h"
#include "inputs/inputs.h"

namespace {

std::string Quoted(std::string_view text) {
    return "« " + std::string(text) + " »";
}

}  // namespace

// Scans the levels in order and returns the first problem; altitudes 0, 300, 300 give the message
// for "niveau 3".
std::string ProfileProblem(const std::vector<TProfileLevel>& levels) {
    if (levels.size() > kProfileMaxLevels)
        return "plus de " + std::to_string(kProfileMaxLevels) + " niveaux";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const TProfileLevel& l = levels[i];
        const std::string where = "niveau " + std::to_string(i + 1) + " : ";
        if (!std::isfinite(l.altitude)) return where + "l'altitude n'est pas un nombre fini";
        if (!std::isfinite(l.speed) || l.speed < 0.0)
            return where + "la vitesse doit être un nombre positif ou nul";
        if (!std::isfinite(l.direction)) return where + "la direction n'est pas un nombre fini";
        // Comparing each level with the one before is enough for strict increase over the whole
        // list; the negated < refuses equal altitudes too.
        if (i > 0 && !(levels[i - 1].altitude < l.altitude))
            return where + "les altitudes doivent croître strictement d'un niveau au suivant";
    }
    return {};
}

std::vector<TProfileLevel> ReadWindProfile(std::string_view text, std::string_view fileName) {
    const std::string file = "Profil de vent " + Quoted(fileName);
    std::vector<TProfileLevel> levels;
    bool header = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        ++lineNumber;
        // Comment and empty lines are counted too, so the number is the line as an editor shows
        // it.
        const std::string at = file + ", ligne " + std::to_string(lineNumber) + " : ";
        if (line.empty() || line.front() == '#') continue;
        // Tested before the header, so a text with a NUL byte is refused as not text rather than
        // for a wrong header.
        if (line.find('\0') != std::string_view::npos)
            throw EProfileRefused(at + "un caractère nul : ce n'est pas un texte");
        if (!header) {
            if (line != kProfileHeader)
                throw EProfileRefused(at + "la première ligne doit être « " +
                                      std::string(kProfileHeader) + " », pas " +
                                      Quoted(QuotedStart(line)));
            header = true;
            continue;
        }
        // With 1000 levels kept, the next level line is refused at its own line number before it
        // is parsed.
        if (levels.size() == kProfileMaxLevels)
            throw EProfileRefused(at + "plus de " + std::to_string(kProfileMaxLevels) +
                                  " niveaux");
        // "0,3" and "0,3,250,1" are refused here, and exactly two commas guarantee that both finds
        // below succeed.
        if (std::count(line.begin(), line.end(), ',') != 2)
            throw EProfileRefused(at + "trois valeurs séparées par des virgules sont attendues "
                                       "(altitude, vitesse, direction)");
        const std::size_t first = line.find(','), second = line.find(',', first + 1);
        const std::string_view cells[3] = {TrimmedLine(line.substr(0, first)),
                                           TrimmedLine(line.substr(first + 1, second - first - 1)),
                                           TrimmedLine(line.substr(second + 1))};
        static constexpr const char* kNames[] = {"l'altitude", "la vitesse", "la direction"};
        double values[3];
        for (int k = 0; k < 3; ++k) {
            try {
                // Always a point, whatever the user's locale; any std::exception from StrToFloat
                // becomes a message quoting the cell.
                values[k] = StrToFloat(cells[k], ".");
            } catch (const std::exception&) {
                throw EProfileRefused(at + kNames[k] + " " + Quoted(QuotedStart(cells[k])) +
                                      " n'est pas un nombre (avec un point décimal)");
            }
        }
        const TProfileLevel level{values[0], values[1], values[2]};
        // A speed written "-0" is not below 0.0 and is kept.
        if (level.speed < 0.0)
            throw EProfileRefused(at + "la vitesse " + Quoted(QuotedStart(cells[1])) +
                                  " est négative");
        if (!levels.empty() && !(levels.back().altitude < level.altitude))
            throw EProfileRefused(at + "l'altitude " + Quoted(QuotedStart(cells[0])) +
                                  " ne dépasse pas celle de la ligne d'avant : les altitudes "
                                  "doivent croître strictement");
        levels.push_back(level);
    }
    if (!header)
        throw EProfileRefused(file + " : le fichier est vide (il faut la ligne « " +
                              std::string(kProfileHeader) + " » puis un niveau par ligne)");
    if (levels.empty()) throw EProfileRefused(file + " : aucun niveau après l'en-tête");
    return levels;
}

std::vector<TProfileLevel> ReadWindProfileFile(const std::string& path) {
    auto read = ReadRegularFile(path, kProfileMaxFileBytes);
    if (const auto* refused = std::get_if<TReadRefusal>(&read))
        throw EProfileRefused("Impossible de lire le profil de vent " + Quoted(path) + " : " +
                              refused->reason + ".");
    return ReadWindProfile(std::get<std::string>(read), path);
}

std::string WindProfileText(const std::vector<TProfileLevel>& levels) {
    const auto number = [](double v) {
        char buffer[32];
        // to_chars with no format gives the shortest text that reads back to the same double.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        return std::string(buffer, r.ptr);
    };
    std::string text(kProfileHeader);
    text += '\n';
    for (const TProfileLevel& l : levels)
        text += number(l.altitude) + ',' + number(l.speed) + ',' + number(l.direction) + '\n';
    return text;
}
