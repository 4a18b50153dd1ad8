// libFuzzer target for a dispersion's state, as --merge and --checkpoint
// read it: any text is refused with a message or read into a study and a
// summary (with its checklist's counts when the study has a rule set),
// without a crash, a hang or undefined behaviour, and what is read
// can be summed up.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/dispersion_state.h"
#include "dispersion/report.h"
#include "dispersion/summary.h"
#include "fuzz/require.h"
#include "inputs/inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    TDispersionState state;
    TCommandLine study;
    try {
        state = StateFromText(text);
        study = StudyCommandLine(state.study, false, {});
    } catch (const TStateError& e) {
        Require(*e.what() != '\0');
        return 0;
    }
    Require(state.first <= state.end && state.done <= state.end - state.first);
    TLandingRows rows;
    TFlightInputs nominal;
    try {
        nominal = ReadFlightInputs(study.options.texts, study.options.twoStage,
                                   study.options.decimalSeparator);
        rows = LandingRows(nominal, study.scale.variations);
    } catch (const std::exception&) {
        return 0;  // a nominal flight refused: the merge stops there too
    }
    // A study judged by a rule set has its counts in the summary.
    std::optional<TDispersionChecks> checks;
    if (study.scale.rules) {
        std::vector<double TFlightInputs::*> varied;
        for (const TVariation& v : study.scale.variations) varied.push_back(v.input);
        checks.emplace(*study.scale.rules, nominal, std::move(varied));
    }
    TDispersionSummary summary(study.scale.variations.size(), study.options.twoStage, rows,
                               study.scale.exceed, std::nullopt, std::move(checks));
    try {
        summary.LoadState(state.summary);
    } catch (const std::exception& e) {
        Require(*e.what() != '\0');
        return 0;
    }
    // What loaded is a summary: its figures can be read.
    Require(summary.Flown() <= summary.Variants());
    for (const TResultStats& s : summary.Stats()) {
        (void)s.moments.Mean();
        (void)s.moments.StdDev();
        (void)s.quantiles.Quantile(0.5);
        (void)s.quantiles.Histogram(s.quantiles.Min(), s.quantiles.Max(), 40);
    }
    (void)summary.Sensitivity();
    for (std::size_t i = 0; i < summary.Exceed().size(); ++i)
        Require(summary.Exceeding(i) <= summary.Flown());
    if (const TDispersionChecks* c = summary.Checks())
        for (std::size_t i = 0; i < c->Rules().rules.size(); ++i)
            Require(c->Failed(i) + c->NotApplicable(i) <= summary.Flown());
    return 0;
}
