#pragma once
// One flight as volute-sim flies it, and the one JSON text of it that
// --json and --batch write.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/flight.h"
#include "results/flight.h"
#include "results/format.h"

// What a flight's outputs need: its results, its events in the order the
// steps meet them (`flight.events`), the number of points of each series
// and, when asked, the points themselves as the charts store them.
struct TFlightRecord {
    bool keepPoints = false;
    TFlightResults results;
    std::array<std::uint64_t, 3> counts{};
    TFlight flight;        // its series filled only with keepPoints
    bool started = false;  // the run got past its refusals
};

using TMathErrorHandler = std::function<void(std::string_view function, std::string_view kind)>;

// Flies `inputs` into `record`, telling `also` (when given) every point and
// event as well. Throws what the run throws; what was recorded before the
// fault is kept, as the charts keep it.
void FlyRecorded(const TFlightInputs& inputs, TFlightRecord& record,
                 const TMathErrorHandler& onMathError = {}, TFlightObserver* also = nullptr);

// Flies each of `inputs` into its record, several at a time in this thread
// (RunFlights), each as FlyRecorded flies it alone: errors[i] holds what
// FlyRecorded would have thrown, or none.
void FlyRecordedTogether(std::span<const TFlightInputs> inputs, std::span<TFlightRecord*> records,
                         std::span<std::exception_ptr> errors);

using TJson = nlohmann::ordered_json;

// The flight as JSON: results, texts (`texts`, those of its results), point
// counts and events; the landing results and their texts when a wind or a
// parachute is set, and the warnings when there are any.
TJson FlightJson(const TFlightRecord& record, const TResultTexts& texts);

// `json` as one line of compact text (JsonText): numbers in the shortest
// text that reads back as the same double ("1", not nlohmann's "1.0"),
// bytes that are not UTF-8 replaced by U+FFFD.
std::string JsonLine(const TJson& json);
