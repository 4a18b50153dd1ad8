// volute-sim: the flight of the window, computed from a shell.

#include <QLocale>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "errors.h"
#include "format.h"
#include "inputs.h"
#include "options.h"
#include "series.h"

namespace {

// Shortest decimal text that reads back as the same double.
std::string Number(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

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
    }
    return "clRed";
}

// Stores the points like the charts, and tells whether the run got as far as
// clearing them.
class TRecordingSink final : public TPlotSink {
  public:
    void Clear(TSeriesId s) override {
        cleared = true;
        store.Clear(s);
    }
    void AddPoint(const TPlotPoint& p) override { store.AddPoint(p); }

    TSeriesStore store;
    bool cleared = false;
};

void WritePoints(std::ostream& out, const TSeriesStore& store) {
    out << "series,x,y,colour\n";
    const char* names[] = {"Series1", "Series2", "Series3"};
    for (TSeriesId id : {siSeries1, siSeries2, siSeries3})
        for (const TSeriesPoint& p : store.Series(id).Points())
            out << names[id] << ',' << Number(p.x) << ',' << Number(p.y) << ','
                << ColourName(p.colour) << '\n';
}

// Writes the points to FILE, or to standard output for "-"; false when the
// file cannot be written.
bool SavePoints(const std::string& path, const TSeriesStore& store) {
    if (path == "-") {
        WritePoints(std::cout, store);
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    WritePoints(file, store);
    file.close();
    return static_cast<bool>(file);
}

void PrintJson(const TFlightResults& r, const TResultTexts& t, const TSeriesStore& store) {
    std::string s = "{\"results\":{";
    s += "\"railExitSpeed\":" + Number(r.railExitSpeed);
    s += ",\"maxAltitude1\":" + Number(r.maxAltitude1);
    s += ",\"maxRange1\":" + Number(r.maxRange1);
    s += ",\"maxSpeed1\":" + Number(r.maxSpeed1);
    s += ",\"apogeeTime1\":" + Number(r.apogeeTime1);
    s += ",\"maxAltitude2\":" + Number(r.maxAltitude2);
    s += ",\"maxRange2\":" + Number(r.maxRange2);
    s += ",\"maxSpeed2\":" + Number(r.maxSpeed2);
    s += ",\"apogeeTime2\":" + Number(r.apogeeTime2);
    s += std::string(",\"twoStage\":") + (r.twoStage ? "true" : "false");
    s += "},\"texts\":{";
    s += "\"LVMaxRampe\":" + JsonString(t.vMaxRampe);
    s += ",\"LAltitudeMax\":" + JsonString(t.altitudeMax);
    s += ",\"LPortee\":" + JsonString(t.portee);
    s += ",\"LVMax\":" + JsonString(t.vMax);
    s += ",\"LCulmination\":" + JsonString(t.culmination);
    s += "},\"points\":{";
    s += "\"Series1\":" + std::to_string(store.Series(siSeries1).Count());
    s += ",\"Series2\":" + std::to_string(store.Series(siSeries2).Count());
    s += ",\"Series3\":" + std::to_string(store.Series(siSeries3).Count());
    s += "}}\n";
    std::cout << s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    TSimOptions options;
    try {
        // The separator of the user's locale, read as the window reads it.
        options = ParseSimOptions(args, QLocale::system().decimalPoint().toStdString());
    } catch (const TUsageError& e) {
        std::cerr << "volute-sim : " << e.message << "\n\n" << kSimUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kSimUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "volute-sim " << VOLUTE_VERSION << '\n';
        return 0;
    }

    TRecordingSink sink;
    const auto onMathError = [](std::string_view function, std::string_view kind) {
        std::cerr << MathErrorText(function, kind) << '\n';
    };
    int status = 0;
    TFlightResults results;
    try {
        const TFlightInputs inputs =
            ReadFlightInputs(options.texts, options.twoStage, options.decimalSeparator);
        results = RunFlight(inputs, sink, onMathError);
        if (options.ortho)
            AddEqualAxesPoints(sink.store.Series(siSeries1), results.maxRange1,
                               results.maxAltitude1);
    } catch (const Exception& e) {
        std::cerr << ErrorBoxText(e.Message()) << '\n';
        status = 1;
    }

    // After a fault the points emitted before it are kept, as the charts keep them.
    if (options.pointsPath && sink.cleared && !SavePoints(*options.pointsPath, sink.store)) {
        std::cerr << "Impossible d'écrire les points dans '" << *options.pointsPath << "'.\n";
        return 1;
    }
    if (status != 0) return status;

    const TResultTexts texts = ResultTexts(results, options.decimalSeparator);
    if (options.json) {
        PrintJson(results, texts, sink.store);
    } else if (options.pointsPath != "-") {
        std::cout << "Vitesse en sortie de rampe : " << texts.vMaxRampe << '\n'
                  << "Altitude maximale atteinte : " << texts.altitudeMax << '\n'
                  << "Portée Balistique : " << texts.portee << '\n'
                  << "Vitesse maximale atteinte : " << texts.vMax << '\n'
                  << "Culmination : " << texts.culmination << '\n';
    }
    return 0;
}
