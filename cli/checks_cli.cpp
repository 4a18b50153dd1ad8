/*
 * Builds the check rules once, before any flight, and judges each flight against them.
 * MakeCheckSetup's result is shared, and CheckFlight may run on several threads, which is why the
 * failure flag it sets is atomic.
 */
#include "cli/checks_cli.h"

std::shared_ptr<TCheckSetup> MakeCheckSetup(const std::optional<std::string>& rulesPath,
                                            std::optional<double> ceiling,
                                            const TFieldChoice& field,
                                            const std::optional<TPadPosition>& pad,
                                            std::string_view decimalSeparator) {
    auto setup = std::make_shared<TCheckSetup>();
    setup->rules = rulesPath ? ReadRuleSetFile(*rulesPath) : DefaultRules();
    if (ceiling) AddCeiling(setup->rules, *ceiling);
    if (!field.Empty()) {
        setup->field = ReadLandingField(field, pad, decimalSeparator);
        // The field's rule is added only when a field was actually read, next to that field.
        AddFieldRule(setup->rules);
    }
    return setup;
}

std::vector<TCheckResult> CheckFlight(TCheckSetup& setup, const TFlightInputs& inputs,
                                      const TFlightResults& results) {
    // With no field chosen, RunChecks gets a null field.
    std::vector<TCheckResult> checks =
        RunChecks(setup.rules, inputs, results, setup.field ? &*setup.field : nullptr);
    // The flag is only ever set, never cleared, so one failing flight among many still marks the
    // whole setup as failed.
    if (AnyFailed(checks)) setup.failed = true;
    return checks;
}
