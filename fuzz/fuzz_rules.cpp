// libFuzzer target for rule sets: any text is refused with a message naming
// the file, or read into rules that can each be judged against a flight.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/require.h"
#include "results/checklist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    try {
        const TRuleSet set = ReadRuleSetText(text, "fuzz.json");
        Require(!set.name.empty() && !set.rules.empty() && set.rules.size() <= kRulesMaxCount);
        for (const TCheckRule& rule : set.rules)
            Require(!rule.label.empty() && std::isfinite(rule.threshold));
        const auto checks = RunChecks(set, TFlightInputs{}, TFlightResults{});
        Require(checks.size() == set.rules.size());
    } catch (const ERulesRefused& e) {
        Require(std::string_view(e.what()).starts_with("Règles « fuzz.json »"));
    }
    return 0;
}
