#include "results/export.h"

#include <charconv>

namespace {

std::string Number(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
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

void AppendFlight(std::string& out, const TFlightPoints& flight, const std::string& prefix) {
    const std::pair<const char*, const TSeriesData*> series[] = {
        {"Series1", flight.series1}, {"Series2", flight.series2}, {"Series3", flight.series3}};
    for (const auto& [name, data] : series) {
        if (!data) continue;
        for (const TSeriesPoint& p : data->Points()) {
            out += prefix;
            out += name;
            out += ',';
            out += Number(p.x);
            out += ',';
            out += Number(p.y);
            out += ',';
            out += ColourName(p.colour);
            out += '\n';
        }
    }
}

}  // namespace

std::string PointsCsv(const TFlightPoints& current, std::span<const TFlightPoints> kept) {
    if (kept.empty()) {
        std::string out = "series,x,y,colour\n";
        AppendFlight(out, current, {});
        return out;
    }
    std::string out = "flight,series,x,y,colour\n";
    AppendFlight(out, current, "0,");
    for (std::size_t i = 0; i < kept.size(); ++i)
        AppendFlight(out, kept[i], std::to_string(i + 1) + ',');
    return out;
}

std::string ResultsText(const TResultTexts& texts) {
    return "Vitesse en sortie de rampe : " + texts.vMaxRampe +
           "\nAltitude maximale atteinte : " + texts.altitudeMax +
           "\nPortée Balistique : " + texts.portee + "\nVitesse maximale atteinte : " + texts.vMax +
           "\nCulmination : " + texts.culmination + '\n';
}
