/*
 * Loads the motors volute-sim can fly, first from the user's motor folder and then from each .eng
 * file named on the command line, and prints the motor set either as a JSON array or as an aligned
 * text table. Every reading problem goes to the error stream through TerminalText, so its control
 * characters are escaped and a long message is cut. ListMotors summarises each motor with
 * SummariseMotor and writes one entry or row per motor, in the set's order.
 */
#include "cli/motors_cli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "cli/messages.h"
#include "cli/text.h"
#include "files/jsontext.h"
#include "motors/eng.h"
#include "motors/motorfolder.h"

namespace {

void Report(const TEngRead& read, std::ostream& err) {
    for (const TEngProblem& problem : read.problems) err << TerminalText(problem.message) << '\n';
}

}  // namespace

bool LoadSimMotors(const std::vector<std::string>& files, TMotorSet& set, std::ostream& err) {
    // An empty folder name means there is no folder, and that step is skipped; problems in the
    // folder never stop loading.
    const std::string folder = MotorFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!folder.empty()) {
        TEngRead read = ReadEngFolder(folder);
        Report(read, err);
        set.Add(std::move(read.motors));
    }
    for (const std::string& file : files) {
        // Problems are written before the check below, so the reason a file stopped the load
        // reaches `err`. Motors from earlier files are already in `set`, and files after the
        // failing one are never read.
        TEngRead read = ReadEngFile(file);
        Report(read, err);
        // A problem without a line is the whole file's: it could not be read.
        for (const TEngProblem& problem : read.problems)
            if (problem.line == 0) return false;
        set.Add(std::move(read.motors));
    }
    return true;
}

void ListMotors(const TMotorSet& set, bool json, const std::string& decimalSeparator,
                std::ostream& out) {
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const TListedMotor& motor : set.Motors()) {
            const TMotorSummary s = SummariseMotor(motor.model);
            nlohmann::ordered_json entry;
            entry["name"] = std::string(motor.model.name);
            entry["burnTime"] = s.burnTime;
            entry["totalImpulse"] = s.totalImpulse;
            entry["averageThrust"] = s.averageThrust;
            entry["peakThrust"] = s.peakThrust;
            // A motor without a propellant mass gets JSON null rather than a number.
            entry["propellantMass"] =
                s.propellantMass ? nlohmann::ordered_json(*s.propellantMass) : nullptr;
            entry["source"] = std::string(motor.source);
            list.push_back(std::move(entry));
        }
        // A path may hold bytes that are not UTF-8: they are replaced.
        out << JsonText(list, -1, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return;
    }

    // The heading row goes first, so the column widths include the headings.
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(kMotorListHeadings.begin(), kMotorListHeadings.end());
    for (const TListedMotor& motor : set.Motors()) {
        const auto figures = MotorFigureTexts(SummariseMotor(motor.model), decimalSeparator);
        // A name or a path read from a file may hold control characters.
        std::vector<std::string> row{EscapeControls(motor.model.name)};
        row.insert(row.end(), figures.begin(), figures.end());
        row.push_back(EscapeControls(motor.source));
        rows.push_back(std::move(row));
    }
    // Each column's width is the largest code-point count of its cells, not the largest byte
    // count, so accented headings and names do not widen a column.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], CodePoints(row[c]));
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // pad is never negative, because widths[c] is that column's maximum. Example: in a
            // column of width 6, the cell "1,5" gets pad 3 and is written as "   1,5".
            const std::size_t pad = widths[c] - CodePoints(row[c]);
            // The name and the source to the left, the numbers to the right.
            const bool left = c == 0 || c + 1 == row.size();
            if (!left) line.append(pad, ' ');
            line += row[c];
            // The last cell gets no padding and no gap after it, so no line ends in spaces.
            if (c + 1 < row.size()) {
                if (left) line.append(pad, ' ');
                line += "  ";
            }
        }
        out << line << '\n';
    }
}
