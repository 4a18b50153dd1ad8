#include "cli/batch.h"

#include <condition_variable>
#include <cstdint>
#include <istream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>
#include <vector>

#include "cli/text.h"
#include "engine/errors.h"
#include "inputs/fields.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"
#include "results/flight.h"
#include "results/format.h"

namespace {

using TJson = nlohmann::ordered_json;

// Counts the points of each series and keeps the events; keeps no point.
class TCountingSink final : public TFlightObserver {
  public:
    void OnPoint(const TFlightPoint& p) override {
        ForEachSeriesPoint(p, [this](TSeriesId s, double, double, TPointKind) { ++counts[s]; });
    }
    void OnEvent(const TFlightEvent& e) override { events.push_back(e); }
    std::uint64_t counts[3] = {0, 0, 0};
    std::vector<TFlightEvent> events;
};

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

std::string BatchLine(const std::string& line, std::uint64_t lineNumber,
                      const TSimOptions& options) {
    const auto error = [&](const std::string& message) {
        return TJson{{"error", Where(lineNumber) + message}}.dump();
    };
    TJson given;
    try {
        given = TJson::parse(line);
    } catch (const TJson::parse_error& e) {
        return error("JSON illisible à l'octet " + std::to_string(e.byte));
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

    TCountingSink sink;
    TFlightResults r;
    try {
        TFlightInputs inputs = ReadFlightInputs(texts, twoStage, options.decimalSeparator);
        inputs.motors = options.motors;
        r = RunFlight(inputs, sink);
    } catch (const std::exception& e) {
        return error(ErrorBoxText(e.what()));
    }
    const TResultTexts t = ResultTexts(r, options.decimalSeparator);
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
    out["points"] = {{"Series1", sink.counts[siSeries1]},
                     {"Series2", sink.counts[siSeries2]},
                     {"Series3", sink.counts[siSeries3]}};
    TJson list = TJson::array();
    for (const TFlightEvent& e : sink.events)
        list.push_back({{"name", EventName(e.kind)},
                        {"stage", e.stage},
                        {"step", e.step},
                        {"t", e.t},
                        {"x", e.x},
                        {"z", e.z}});
    out["events"] = std::move(list);
    return out.dump();
}

bool RunBatch(std::istream& in, std::ostream& out, const TSimOptions& options, unsigned threads) {
    threads = std::max(1U, threads);
    // Lines read but not yet written: a ring of this many slots.
    const std::uint64_t window = 64ULL * threads;
    struct TSlot {
        std::string text;
        bool done = false;
    };
    std::vector<TSlot> ring(window);
    std::mutex mutex;
    std::condition_variable taskCv, doneCv, roomCv;
    std::uint64_t read = 0, taken = 0, written = 0;
    bool end = false;

    const auto work = [&] {
        for (;;) {
            std::unique_lock lock(mutex);
            taskCv.wait(lock, [&] { return taken < read || end; });
            if (taken == read) return;  // the end, every line taken
            const std::uint64_t n = taken++;
            std::string line = std::move(ring[n % window].text);
            lock.unlock();
            std::string result = BatchLine(line, n + 1, options);
            lock.lock();
            ring[n % window].text = std::move(result);
            ring[n % window].done = true;
            doneCv.notify_all();
        }
    };
    bool outOk = true;
    const auto write = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!ring[written % window].done) {
                if (end && written == read) break;
                lock.unlock();
                out.flush();  // what is done goes out before waiting for more
                lock.lock();
                doneCv.wait(
                    lock, [&] { return ring[written % window].done || (end && written == read); });
                continue;
            }
            std::string text = std::move(ring[written % window].text);
            ring[written % window].done = false;
            ++written;
            roomCv.notify_all();
            lock.unlock();
            text += '\n';
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            lock.lock();
        }
        lock.unlock();
        out.flush();
        outOk = static_cast<bool>(out);
    };

    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    std::thread writer(write);
    std::string line;
    while (std::getline(in, line)) {
        std::unique_lock lock(mutex);
        roomCv.wait(lock, [&] { return read - written < window; });
        ring[read % window].text = std::move(line);
        ++read;
        taskCv.notify_one();
    }
    {
        std::lock_guard lock(mutex);
        end = true;
        taskCv.notify_all();
        doneCv.notify_all();
    }
    for (std::thread& t : pool) t.join();
    writer.join();
    return outOk;
}
