// libFuzzer target for altimeters' logs: any text is refused with a message
// naming the file, or read into samples from the pad that can be compared:
// enough of them, times strictly increasing from 0, finite heights rising
// above the first.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "inputs/flightlog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    for (const TLogUnit units : {luNone, luFeet}) {
        try {
            const auto log = ReadFlightLog(text, "fuzz.csv", units);
            Require(log.size() >= kLogMinSamples && log.size() <= kLogMaxSamples);
            Require(log.front().t == 0.0 && log.front().height == 0.0);
            for (std::size_t i = 1; i < log.size(); ++i)
                Require(log[i].t > log[i - 1].t && std::isfinite(log[i].t) &&
                        std::isfinite(log[i].height));
            Require(log[MeasuredApogee(log)].height > 0.0);
        } catch (const ELogRefused& e) {
            Require(std::string_view(e.what()).starts_with("Relevé de vol « fuzz.csv »"));
        }
    }
    return 0;
}
