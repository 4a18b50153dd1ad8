/*
 * Turns a measured-flight outcome into the lines printed after the results and into a JSON object.
 * The outcome compares the log with the computed flight and, after a Cx fit, with the fitted
 * flight too. ComparisonJson writes one comparison; MeasuredJson places it at the top level and
 * again inside the optional "fit" member.
 */
#include "cli/measured_cli.h"

#include "results/format.h"

namespace {

// Both the top-level comparison and the fit's comparison go through this function, so they have
// the same keys in the same order.
TJson ComparisonJson(const TLogComparison& c) {
    TJson json;
    json["measuredApogee"] = c.measuredApogee;
    json["measuredApogeeTime"] = c.measuredApogeeTime;
    json["computedApogee"] = c.computedApogee;
    json["computedApogeeTime"] = c.computedApogeeTime;
    json["apogeeDifference"] = c.apogeeDifference;
    json["apogeePercent"] = c.apogeePercent;
    json["apogeeTimeDifference"] = c.apogeeTimeDifference;
    json["ascentRms"] = c.ascentRms;
    json["ascentSamples"] = c.ascentSamples;
    return json;
}

}  // namespace

std::string MeasuredText(const TMeasuredOutcome& m, std::string_view separator) {
    // Every measured figure is formatted like the results, with the chosen separator; the sample
    // counts are integers and go through std::to_string.
    const auto v = [&](double value) { return FormatResultValue(value, separator); };
    const TLogComparison& c = m.comparison;
    std::string text;
    text += "Vol mesuré : " + std::to_string(m.samples) + " mesures, " +
            std::to_string(c.ascentSamples) + " en montée\n";
    text += "Apogée mesurée : " + v(c.measuredApogee) + " m à " + v(c.measuredApogeeTime) + " s\n";
    text += "Apogée calculée : " + v(c.computedApogee) + " m à " + v(c.computedApogeeTime) + " s\n";
    text += "Écart d'apogée (calculée - mesurée) : " + v(c.apogeeDifference) + " m (" +
            v(c.apogeePercent) + " %), " + v(c.apogeeTimeDifference) + " s\n";
    text += "Écart quadratique moyen en montée : " + v(c.ascentRms) + " m\n";
    // The fitted lines appear only when a fit is present; the fitted Cx uses its own formatter,
    // and the fitted flight's figures come from the fit's own comparison.
    if (m.fit) {
        const TLogComparison& f = m.fit->comparison;
        text += "Cx ajusté : " + FormatFittedCx(m.fit->cx, separator) + " (" + std::to_string(m.fit->flights) +
                " vols)\n";
        text += "Vol ajusté : apogée " + v(f.computedApogee) + " m, écart " +
                v(f.apogeeDifference) + " m (" + v(f.apogeePercent) +
                " %), écart quadratique moyen en montée " + v(f.ascentRms) + " m\n";
    }
    return text;
}

TJson MeasuredJson(const TMeasuredOutcome& m) {
    TJson json;
    json["samples"] = m.samples;
    // update appends the comparison keys after "samples", so "samples" stays first in the ordered
    // object.
    json.update(ComparisonJson(m.comparison));
    if (m.fit) {
        TJson fit;
        fit["cx"] = m.fit->cx;
        fit["flights"] = m.fit->flights;
        fit.update(ComparisonJson(m.fit->comparison));
        json["fit"] = std::move(fit);
    }
    return json;
}
