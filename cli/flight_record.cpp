#include "cli/flight_record.h"

#include <cstdio>

#include "cli/text.h"

namespace {

// Records the run into a TFlightRecord: the only place volute-sim listens
// to a flight.
class TRecorder final : public TPlotSink, public TFlightEventSink {
  public:
    explicit TRecorder(TFlightRecord& record) : record_(record) {}

    void Clear(TSeriesId s) override {
        record_.cleared = true;
        record_.counts[s] = 0;
        if (record_.keepPoints) record_.points.Clear(s);
    }
    void AddPoint(const TPlotPoint& p) override {
        ++record_.counts[p.series];
        if (record_.keepPoints) record_.points.AddPoint(p);
    }
    void OnEvent(const TFlightEvent& event) override { record_.events.push_back(event); }

  private:
    TFlightRecord& record_;
};

void AppendString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void Append(std::string& out, const TJson& j) {
    if (j.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : j.items()) {
            if (!first) out += ',';
            first = false;
            AppendString(out, key);
            out += ':';
            Append(out, value);
        }
        out += '}';
    } else if (j.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i) out += ',';
            Append(out, j[i]);
        }
        out += ']';
    } else if (j.is_number_float()) {
        out += ShortestText(j.get<double>());
    } else if (j.is_string()) {
        AppendString(out, j.get<std::string>());
    } else {
        out += j.dump();  // integers, booleans, null
    }
}

}  // namespace

void FlyRecorded(const TFlightInputs& inputs, TFlightRecord& record,
                 const TMathErrorHandler& onMathError) {
    TRecorder recorder(record);
    record.results = RunFlight(inputs, recorder, onMathError, &recorder);
}

TJson FlightJson(const TFlightRecord& record, const TResultTexts& t) {
    const TFlightResults& r = record.results;
    TJson out;
    out["results"] = {{"railExitSpeed", r.railExitSpeed}, {"maxAltitude1", r.maxAltitude1},
                      {"maxRange1", r.maxRange1},         {"maxSpeed1", r.maxSpeed1},
                      {"apogeeTime1", r.apogeeTime1},     {"maxAltitude2", r.maxAltitude2},
                      {"maxRange2", r.maxRange2},         {"maxSpeed2", r.maxSpeed2},
                      {"apogeeTime2", r.apogeeTime2},     {"twoStage", r.twoStage}};
    out["texts"] = {{"LVMaxRampe", t.vMaxRampe},
                    {"LAltitudeMax", t.altitudeMax},
                    {"LPortee", t.portee},
                    {"LVMax", t.vMax},
                    {"LCulmination", t.culmination}};
    out["points"] = {{"Series1", record.counts[siSeries1]},
                     {"Series2", record.counts[siSeries2]},
                     {"Series3", record.counts[siSeries3]}};
    TJson list = TJson::array();
    for (const TFlightEvent& e : record.events)
        list.push_back({{"name", EventName(e.kind)},
                        {"stage", e.stage},
                        {"step", e.step},
                        {"t", e.t},
                        {"x", e.x},
                        {"z", e.z}});
    out["events"] = std::move(list);
    return out;
}

std::string ShortestJson(const TJson& json) {
    std::string out;
    Append(out, json);
    return out;
}
