// volute-sim: the flight of the window, computed from a shell.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/dispersion_cli.h"
#include "cli/motors_cli.h"
#include "cli/options.h"
#include "cli/scale_options.h"
#include "cli/temp_file.h"
#include "cli/text.h"
#include "engine/errors.h"
#include "inputs/inputs.h"
#include "locale/locale.h"
#include "results/export.h"
#include "results/format.h"
#include "results/flight.h"

namespace {

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}


// Standard output was closed when the program started: nothing written to
// it arrives anywhere.
bool stdoutClosed = false;

// A closed standard stream gets /dev/null in its place, so that no file the
// program opens takes its number and receives what is meant for it.
void HoldClosedStandardStreams() {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) stdoutClosed = true;
        const int null = ::open("/dev/null", O_WRONLY);
        if (null != -1 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

// Flushes standard output; false when something written to it was lost.
bool StdoutWritten() {
    std::cout.flush();
    return std::cout && !stdoutClosed;
}

// Writes the points to PATH through a temporary file in the same folder,
// renamed into place once complete: a failed write leaves no half file and
// an existing file as it was. False when the file cannot be written.
bool SavePointsFile(const std::string& path, const TFlight& flight) {
    const std::optional<std::string> temp = TempFileBeside(path);
    if (!temp) return false;
    std::ofstream file(*temp, std::ios::binary | std::ios::trunc);
    WritePointsCsv(file, flight);
    file.close();
    return CommitTempFile(*temp, path, static_cast<bool>(file));
}

void PrintJson(const TFlightResults& r, const TResultTexts& t, const TFlight& flight) {
    const std::vector<TFlightEvent>& events = flight.events;
    std::string s = "{\"results\":{";
    s += "\"railExitSpeed\":" + ShortestText(r.railExitSpeed);
    s += ",\"maxAltitude1\":" + ShortestText(r.maxAltitude1);
    s += ",\"maxRange1\":" + ShortestText(r.maxRange1);
    s += ",\"maxSpeed1\":" + ShortestText(r.maxSpeed1);
    s += ",\"apogeeTime1\":" + ShortestText(r.apogeeTime1);
    s += ",\"maxAltitude2\":" + ShortestText(r.maxAltitude2);
    s += ",\"maxRange2\":" + ShortestText(r.maxRange2);
    s += ",\"maxSpeed2\":" + ShortestText(r.maxSpeed2);
    s += ",\"apogeeTime2\":" + ShortestText(r.apogeeTime2);
    s += std::string(",\"twoStage\":") + (r.twoStage ? "true" : "false");
    s += "},\"texts\":{";
    s += "\"LVMaxRampe\":" + JsonString(t.vMaxRampe);
    s += ",\"LAltitudeMax\":" + JsonString(t.altitudeMax);
    s += ",\"LPortee\":" + JsonString(t.portee);
    s += ",\"LVMax\":" + JsonString(t.vMax);
    s += ",\"LCulmination\":" + JsonString(t.culmination);
    s += "},\"points\":{";
    s += "\"Series1\":" + std::to_string(flight.series1.Count());
    s += ",\"Series2\":" + std::to_string(flight.series2.Count());
    s += ",\"Series3\":" + std::to_string(flight.series3.Count());
    s += "},\"events\":[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        const TFlightEvent& e = events[i];
        if (i > 0) s += ',';
        s += std::string("{\"name\":") + JsonString(EventName(e.kind));
        s += ",\"stage\":" + std::to_string(e.stage);
        s += ",\"step\":" + std::to_string(e.step);
        s += ",\"t\":" + ShortestText(e.t);
        s += ",\"x\":" + ShortestText(e.x);
        s += ",\"z\":" + ShortestText(e.z);
        s += '}';
    }
    s += "]}\n";
    std::cout << s;
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardStreams();
    const char* const kStdoutFailure =
        "Impossible d'écrire les résultats sur la sortie standard.\n";
    std::vector<std::string> args(argv + 1, argv + argc);
    TSimOptions options;
    TScaleOptions scale;
    try {
        scale = ExtractScaleOptions(args);
        // The separator of the user's locale, read as the window reads it.
        options = ParseSimOptions(args, SystemDecimalSeparator().toStdString());
        ResolveScaleOptions(scale, options);
    } catch (const TUsageError& e) {
        std::cerr << "volute-sim : " << e.what() << "\n\n" << SimUsage() << '\n' << ScaleUsage();
        return 2;
    }
    if (options.help || options.version) {
        if (options.help)
            std::cout << SimUsage() << '\n' << ScaleUsage();
        else
            std::cout << "volute-sim " << VOLUTE_VERSION << '\n';
        if (StdoutWritten()) return 0;
        std::cerr << kStdoutFailure;
        return 1;
    }

    TMotorSet motors;
    if (!LoadSimMotors(options.motorFiles, motors, std::cerr)) return 1;
    options.motors = &motors;
    if (options.listMotors) {
        ListMotors(motors, options.json, options.decimalSeparator, std::cout);
        if (StdoutWritten()) return 0;
        std::cerr << kStdoutFailure;
        return 1;
    }

    if (scale.batch || scale.dispersion) {
        int status = 0;
        if (scale.batch) {
            if (!RunBatch(std::cin, std::cout, options, scale.Threads())) status = 1;
        } else {
            status = RunDispersion(options, scale);
        }
        if (StdoutWritten()) return status;
        std::cerr << kStdoutFailure;
        return 1;
    }

    TFlight flight;
    TFlightRecorder recorder(flight, [](std::string_view function, std::string_view kind) {
        std::cerr << MathErrorText(function, kind) << '\n';
    });
    int status = 0;
    TFlightResults results;
    try {
        TFlightInputs inputs =
            ReadFlightInputs(options.texts, options.twoStage, options.decimalSeparator);
        inputs.motors = &motors;
        results = RunFlight(inputs, recorder);
        if (options.ortho)
            AddEqualAxesPoints(flight.series1, results.maxRange1, results.maxAltitude1);
    } catch (const Exception& e) {
        std::cerr << ErrorBoxText(e.Message()) << '\n';
        status = 1;
    } catch (const std::exception& e) {
        // Anything else a run may raise (memory exhausted, say) ends it the
        // same way.
        std::cerr << ErrorBoxText(e.what()) << '\n';
        status = 1;
    }

    // After a fault the points emitted before it are kept, as the charts keep them.
    // A run refused before its first step has no points to write.
    if (options.pointsPath && recorder.Started()) {
        if (*options.pointsPath == "-") {
            WritePointsCsv(std::cout, flight);
            if (!StdoutWritten()) {
                std::cerr << "Impossible d'écrire les points sur la sortie standard.\n";
                return 1;
            }
        } else if (!SavePointsFile(*options.pointsPath, flight)) {
            std::cerr << "Impossible d'écrire les points dans '" << *options.pointsPath << "'.\n";
            return 1;
        }
    }
    if (status != 0) return status;

    const TResultTexts texts = ResultTexts(results, options.decimalSeparator);
    if (options.json) {
        PrintJson(results, texts, flight);
    } else if (options.pointsPath != "-") {
        std::cout << "Vitesse en sortie de rampe : " << texts.vMaxRampe << '\n'
                  << "Altitude maximale atteinte : " << texts.altitudeMax << '\n'
                  << "Portée Balistique : " << texts.portee << '\n'
                  << "Vitesse maximale atteinte : " << texts.vMax << '\n'
                  << "Culmination : " << texts.culmination << '\n';
    }
    if (!StdoutWritten()) {
        std::cerr << kStdoutFailure;
        return 1;
    }
    return 0;
}
