// libFuzzer target for a dispersion's state, as --merge and --checkpoint
// read it: any text is refused with a message or read into a study and a
// summary, without a crash, a hang or undefined behaviour, and what is read
// can be summed up.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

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
    try {
        rows = LandingRows(ReadFlightInputs(study.options.texts, study.options.twoStage,
                                            study.options.decimalSeparator),
                           study.scale.variations);
    } catch (const std::exception&) {
        return 0;  // a nominal flight refused: the merge stops there too
    }
    TDispersionSummary summary(study.scale.variations.size(), study.options.twoStage, rows,
                               study.scale.exceed);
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
    return 0;
}
