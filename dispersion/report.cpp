/*
 * Turns a dispersion run's results into French text for people, using the caller's decimal
 * separator, and into JSON, and writes per-variant samples as CSV rows. HumanReport and JsonReport
 * cover the same parts in the same order: run counts, per-result statistics, exceedances, landing
 * zone, sensitivity, then the paired differences and checks when present. When no variant was
 * flown, every statistic shows as kNone in the text and as null in the JSON, while the nominal
 * flight's values still appear. SamplesHeader and SampleRow both take their zone columns from
 * ZoneColumns, so for the same variations, kinds and zone each row lines up with the header.
 */
#include "dispersion/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/ground.h"
#include "files/jsontext.h"

namespace {

using TJson = nlohmann::ordered_json;

// Six significant digits with the active separator, for people.
std::string Human(double v, const std::string& separator) {
    char buf[40];
    // %.6g keeps six significant digits and may switch to exponent form for very large or very
    // small values; only the first '.' is swapped, so 3.14159265 with "," becomes "3,14159".
    std::snprintf(buf, sizeof buf, "%.6g", v);
    std::string text(buf);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text;
}

// What the summary shows where no variant was flown: no statistic at all.
constexpr const char* kNone = "—";

// A share as a percentage with one decimal and the active separator: "68,3".
std::string Percent(double share, const std::string& separator) {
    char buf[40];
    // The share is scaled to a percentage before formatting: 0.682689 gives "68.3", which becomes
    // "68,3" with a "," separator.
    std::snprintf(buf, sizeof buf, "%.1f", share * 100);
    std::string text(buf);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text;
}

// These are parallel tables: kQuantiles[q] is keyed kQuantileNames[q] in the JSON and labelled
// kQuantileLabels[q] in the text, so all three must keep the same length and order.
constexpr double kQuantiles[] = {0.01, 0.05, 0.5, 0.95, 0.99};
constexpr const char* kQuantileNames[] = {"p1", "p5", "p50", "p95", "p99"};
constexpr const char* kQuantileLabels[] = {"1 %", "5 %", "50 %", "95 %", "99 %"};
// The shares of a normal law within 1, 2 and 3 standard deviations.
constexpr double kBandShares[] = {0.682689492137086, 0.954499736103642, 0.997300203936740};

// A variation as the user gave it, for the summary's heading.
std::string VariationText(const TVariation& v, const std::string& separator) {
    // A uniform law shows its bounds as low..high; any other law shows its deviation, followed by
    // " %" when the variation is given as a percentage.
    if (v.law == vlUniform)
        return v.name + " uniforme " + Human(v.low, separator) + ".." + Human(v.high, separator);
    return v.name + " écart type " + Human(v.deviation, separator) + (v.percent ? " %" : "");
}

// A share with its 95 % Clopper-Pearson interval, for people:
// "1,2 % (24 sur 1987), [0,77 % ; 1,8 %]".
std::string ShareText(std::uint64_t k, std::uint64_t n, const std::string& sep) {
    // Callers reach this only when at least one variant was flown, so n is nonzero; the share and
    // both interval bounds are turned into percentages before going through Human.
    const TInterval ci = ClopperPearson95(k, n);
    return Human(100.0 * static_cast<double>(k) / static_cast<double>(n), sep) + " % (" +
           std::to_string(k) + " sur " + std::to_string(n) + "), [" + Human(100.0 * ci.low, sep) +
           " % ; " + Human(100.0 * ci.high, sep) + " %]";
}

// "95" for 0.95, after `prefix`.
std::string ShareName(double share, std::string prefix = {}) {
    // Adding 0.5 before truncating rounds to the nearest whole percent, so a product that lands
    // just below a whole number still gives that number: 0.95 with prefix "R" gives "R95".
    prefix += std::to_string(static_cast<int>(share * 100 + 0.5));
    return prefix;
}

// Where the flights came down: each cloud's mean point and spread, the
// ellipses of the normal law fitted to it, the radii measured, the share
// outside the field.
std::string ZoneText(const TDispersionReport& r, const std::string& sep) {
    const TDispersionSummary& s = r.summary;
    const TLandingZone& zone = s.Zone();
    // With no cloud kinds, the whole landing-zone section is left out.
    if (zone.Kinds().empty()) return {};
    const bool none = s.Flown() == 0;
    const auto shown = [&](double v) { return none ? std::string(kNone) : Human(v, sep); };
    // This is true only when there are at least two clouds and the second belongs to stage 2;
    // CloudLabel receives it to word each cloud's label.
    const bool twoStage = zone.Kinds().size() > 1 && zone.Kinds()[1].stage == 2;
    const TLandingField& field = zone.Field();
    std::string out;
    if (field.Set()) {
        out += "\nTerrain :";
        // The field is described by its circle, its areas file, or both; with neither, it is the
        // whole ground. Each keep-out file is then appended.
        if (field.radius > 0) out += " cercle de " + Human(field.radius, sep) + " m autour du pas de tir";
        if (!field.areasFile.empty()) out += " zone « " + field.areasFile + " »";
        if (field.radius <= 0 && field.areasFile.empty()) out += " tout le sol";
        for (const std::string& k : field.keepOutFiles) out += ", hors zone interdite « " + k + " »";
        out += "\n";
        if (!none)
            out += "Hors du terrain, un étage au moins : " +
                   ShareText(zone.AnyOutside(), s.Flown(), sep) + "\n";
    }
    for (std::size_t k = 0; k < zone.Kinds().size(); ++k) {
        const TCloudKind& kind = zone.Kinds()[k];
        const TLandingCloud& c = zone.Clouds()[k];
        out += "\n" + CloudLabel(kind, twoStage) + " (x dans l'axe du tir, y à sa gauche, en m)\n";
        // The spreads are the square roots of the covariance's diagonal, and the correlation is
        // CovXY over their product, shown as 0 when either spread is zero. For example, CovXX 4,
        // CovYY 9 and CovXY 3 give 2, 3 and 0.5.
        const double sx = std::sqrt(c.CovXX()), sy = std::sqrt(c.CovYY());
        out += "  point moyen x " + shown(c.Mean().x) + "   y " + shown(c.Mean().y) +
               "   écarts types x " + shown(sx) + "   y " + shown(sy) + "   corrélation " +
               shown(sx > 0 && sy > 0 ? c.CovXY() / (sx * sy) : 0.0) + "\n";
        out += "  ellipses d'une loi normale de même moyenne et covariance (un modèle du nuage) :\n";
        for (const double share : kLandingShares) {
            const TLandingEllipse e = c.Ellipse(share);
            out += "    " + ShareName(share) + " % : demi-axes " + shown(e.major) + " et " +
                   shown(e.minor) + " m, grand axe à " + shown(e.angle) + "° de x vers y\n";
        }
        out += "  distance au pas de tir mesurée :";
        // The first radius is preceded by a space and each later one by a comma; the first is
        // found by comparing with the first entry of kLandingShares.
        for (const double share : kLandingShares)
            out += std::string(share == kLandingShares[0] ? " " : ", ") + ShareName(share, "R") + " " + shown(c.Radius(share)) + " m";
        out += ", la plus grande " + shown(c.MaxDistance()) + " m\n";
        if (field.Set()) {
            // The nominal flight is judged against the field for this cloud even when no variant
            // was flown.
            out += std::string("  vol nominal : ") +
                   (zone.Outside(r.nominal, kind) ? "hors du terrain" : "dans le terrain") + "\n";
            out += "  hors du terrain : " + (none ? std::string(kNone) : ShareText(c.Outside(), s.Flown(), sep)) + "\n";
        }
    }
    return out;
}

// The checklist over the flights: each rule with the nominal flight's mark
// and the share of the flights failing it.
std::string ChecksHumanText(const TDispersionReport& r, const std::string& sep) {
    const TDispersionSummary& s = r.summary;
    // Without a rule set, the checklist section is omitted.
    const TDispersionChecks* checks = s.Checks();
    if (!checks) return {};
    const TRuleSet& set = checks->Rules();
    // Nominal returns one verdict per rule, read below by the same index i as set.rules.
    const std::vector<TCheckResult> nominal = checks->Nominal(r.nominal, s.Zone().Field());
    std::string out = "\nContrôles (" + set.name +
                      ") : part des vols en échec, intervalle de confiance à 95 % de "
                      "Clopper-Pearson\n";
    const std::uint64_t n = s.Flown();
    for (std::size_t i = 0; i < set.rules.size(); ++i) {
        const TCheckRule& rule = set.rules[i];
        out += "  " + rule.label;
        if (const std::string threshold = CheckThresholdText(rule, sep); !threshold.empty())
            out += " (" + threshold + ")";
        out += " : nominal " + std::string(VerdictMark(nominal[i].verdict)) + " ; ";
        // With no flights, only the nominal verdict is given and the failure share is replaced by
        // kNone.
        if (n == 0) {
            out += std::string(kNone) + "\n";
            continue;
        }
        const std::uint64_t k = checks->Failed(i);
        const TInterval ci = ClopperPearson95(k, n);
        out += "échec dans " +
               Human(100.0 * static_cast<double>(k) / static_cast<double>(n), sep) +
               " % des vols [" + Human(100.0 * ci.low, sep) + " % ; " +
               Human(100.0 * ci.high, sep) + " %] (" + std::to_string(k) + " sur " +
               std::to_string(n) + ")";
        // The not-applicable count is added only when it is nonzero.
        if (const std::uint64_t m = checks->NotApplicable(i))
            out += ", sans objet pour " + std::to_string(m);
        out += "\n";
    }
    return out;
}

}  // namespace

// Returns the indices ordered by decreasing absolute coefficient. The stable sort keeps ties in
// input order, so {0.2, -0.7, 0.2} gives {1, 0, 2}.
std::vector<std::size_t> Ranked(const std::vector<double>& coefficients) {
    std::vector<std::size_t> order(coefficients.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::fabs(coefficients[a]) > std::fabs(coefficients[b]);
    });
    return order;
}

std::string HumanReport(const TDispersionReport& r, const std::string& sep) {
    const TDispersionSummary& s = r.summary;
    std::string out = "Dispersion : " + std::to_string(s.Variants()) + " variantes sur " +
                      std::to_string(r.asked) + " demandées (graine " +
                      std::to_string(r.seed) + ")";
    if (r.stoppedByRule) out += ", arrêt par --until";
    if (r.interrupted) out += ", interrompue";
    out += "\nVariations :";
    if (r.variations.empty()) out += " aucune";
    for (std::size_t k = 0; k < r.variations.size(); ++k)
        out += (k ? " ; " : " ") + VariationText(r.variations[k], sep);
    out += "\nVols calculés : " + std::to_string(s.Flown()) + "\n";
    // The impossible and failed totals are summed first because the text prints each total before
    // its per-reason lines.
    std::uint64_t impossible = 0, failed = 0;
    for (const auto& [name, n] : s.Impossible()) impossible += n;
    for (const auto& [message, n] : s.Failed()) failed += n;
    out += "Non volées (valeur tirée impossible) : " + std::to_string(impossible);
    for (const auto& [name, n] : s.Impossible()) out += "\n  " + name + " : " + std::to_string(n);
    out += "\nÉchecs : " + std::to_string(failed);
    for (const auto& [message, n] : s.Failed()) out += "\n  " + message + " : " + std::to_string(n);
    out += "\n";

    const bool none = s.Flown() == 0;
    for (std::size_t k = 0; k < s.Results().size(); ++k) {
        const TResultKind& kind = s.Results()[k];
        const TResultStats& st = s.Stats()[k];
        // Speeds in km/h, as every result text shows them.
        const auto inUnit = [&kind](double v) { return ResultInUnit(*kind.row, v); };
        const auto shown = [&](double v) { return none ? std::string(kNone) : Human(inUnit(v), sep); };
        out += '\n';
        out += kind.label;
        out += '\n';
        // The nominal value goes through Human directly rather than through shown, since it exists
        // even when no variant was flown.
        out += "  nominal " + Human(inUnit(kind.Of(r.nominal)), sep) + "   moyenne " +
               shown(st.moments.Mean()) + "   écart type " + shown(st.moments.StdDev()) +
               "\n  min " + shown(st.quantiles.Min());
        for (std::size_t q = 0; q < std::size(kQuantiles); ++q)
            out += "   " + std::string(kQuantileLabels[q]) + " " +
                   shown(st.quantiles.Quantile(kQuantiles[q]));
        out += "   max " + shown(st.quantiles.Max()) + "\n";
        // For rows that ask for bands, each b shows the normal band mean ± bσ beside the empirical
        // interval holding the same central share. For b = 1, the share 0.6827 gives the quantiles
        // at 0.1587 and 0.8413.
        if (kind.row->bands) {
            for (int b = 1; b <= 3; ++b) {
                const double m = st.moments.Mean(), d = st.moments.StdDev();
                const double share = kBandShares[b - 1];
                out += "  bande " + std::to_string(b) + "σ : moyenne ± " + std::to_string(b) +
                       "σ [" + shown(m - b * d) + " ; " + shown(m + b * d) + "], " +
                       Percent(share, sep) + " % central des vols [" +
                       shown(st.quantiles.Quantile((1 - share) / 2)) + " ; " +
                       shown(st.quantiles.Quantile((1 + share) / 2)) + "]\n";
            }
        }
    }

    if (!s.Exceed().empty()) {
        out += "\nAu-delà d'un seuil (part des vols, intervalle de confiance à 95 % de "
               "Clopper-Pearson) :\n";
        // e.result indexes Results(), and each threshold is converted with ResultInUnit before
        // display, like the statistics.
        for (std::size_t i = 0; i < s.Exceed().size(); ++i) {
            const TExceed& e = s.Exceed()[i];
            const TResultKind& kind = s.Results()[e.result];
            out += "  " + std::string(kind.label) + " > " +
                   Human(ResultInUnit(*kind.row, e.value), sep) + " : ";
            if (none) {
                out += std::string(kNone) + "\n";
                continue;
            }
            // This is computed only after the none check, so Flown() is nonzero here.
            const TInterval ci = ClopperPearson95(s.Exceeding(i), s.Flown());
            out += Human(100.0 * static_cast<double>(s.Exceeding(i)) /
                             static_cast<double>(s.Flown()),
                         sep) +
                   " % (" + std::to_string(s.Exceeding(i)) + " sur " + std::to_string(s.Flown()) +
                   "), [" + Human(100.0 * ci.low, sep) + " % ; " + Human(100.0 * ci.high, sep) +
                   " %]\n";
        }
    }

    out += ZoneText(r, sep);

    if (!r.variations.empty()) {
        out +=
            "\nCe qui compte le plus (coefficient de régression standardisé ; son carré est la "
            "part de variance expliquée) :\n";
        // coefficients[k][j] belongs to result k and variation j, which is why r.variations[j]
        // names it below.
        const auto coefficients = s.Sensitivity();
        for (std::size_t k = 0; k < s.Results().size(); ++k) {
            out += "  " + std::string(s.Results()[k].label) + " :";
            if (none) {
                out += std::string(" ") + kNone + "\n";
                continue;
            }
            bool first = true;
            for (std::size_t j : Ranked(coefficients[k])) {
                const double c = coefficients[k][j];
                // The coefficient is rounded to three decimals and its square is shown as a
                // percentage with one decimal: c = -0.4567 gives "-0,457" and "20,9 %". A "+" is
                // added for non-negative values, since negatives already carry their sign.
                out += std::string(first ? " " : ", ") + r.variations[j].name + " " +
                       (c >= 0 ? "+" : "") + Human(std::round(c * 1000) / 1000, sep) + " (" +
                       Human(std::round(c * c * 1000) / 10, sep) + " %)";
                first = false;
            }
            out += "\n";
        }
    }
    // The paired and checks sections come last and appear only when the run has them.
    if (r.paired) out += PairedHumanText(*r.paired, r.pairedDesign, sep);
    out += ChecksHumanText(r, sep);
    return out;
}

namespace {

// There is one key per result kind, with the value as Of returns it, without the ResultInUnit
// conversion the text applies.
TJson ResultsJson(const TFlightResults& r, const std::vector<TResultKind>& kinds) {
    TJson j = TJson::object();
    for (const TResultKind& k : kinds) j[std::string(k.name)] = k.Of(r);
    return j;
}

TJson ZoneJson(const TDispersionReport& r) {
    const TDispersionSummary& s = r.summary;
    const TLandingZone& zone = s.Zone();
    const bool none = s.Flown() == 0;
    const auto value = [&](double v) { return none ? TJson(nullptr) : TJson(v); };
    // With no flights, the interval stays default and the 0/0 fraction is replaced by null through
    // value, so only the count remains a number.
    const auto share = [&](std::uint64_t k) {
        const TInterval ci = none ? TInterval{} : ClopperPearson95(k, s.Flown());
        return TJson{{"count", k},
                     {"fraction", value(static_cast<double>(k) / static_cast<double>(s.Flown()))},
                     {"ci95", {value(ci.low), value(ci.high)}}};
    };
    TJson j;
    const TLandingField& field = zone.Field();
    // The field and the anyOutside share are written only when a field is set; keepOut is always
    // written within it, possibly as an empty list.
    if (field.Set()) {
        TJson f;
        if (field.radius > 0) f["radius"] = field.radius;
        if (!field.areasFile.empty()) f["file"] = field.areasFile;
        f["keepOut"] = field.keepOutFiles;
        j["field"] = std::move(f);
        j["anyOutside"] = share(zone.AnyOutside());
    }
    TJson clouds = TJson::object();
    for (std::size_t k = 0; k < zone.Kinds().size(); ++k) {
        const TLandingCloud& c = zone.Clouds()[k];
        TJson e;
        e["mean"] = {value(c.Mean().x), value(c.Mean().y)};
        // The covariance is written as a full symmetric 2×2 matrix, with CovXY appearing twice.
        e["covariance"] = {{value(c.CovXX()), value(c.CovXY())}, {value(c.CovXY()), value(c.CovYY())}};
        TJson ellipses = TJson::array();
        for (const double p : kLandingShares) {
            const TLandingEllipse el = c.Ellipse(p);
            ellipses.push_back({{"share", p},
                                {"semiMajor", value(el.major)},
                                {"semiMinor", value(el.minor)},
                                {"angle", value(el.angle)}});
        }
        e["ellipses"] = std::move(ellipses);
        TJson radii = TJson::object();
        // Radii are keyed like the text's labels: R followed by the rounded percentage.
        for (const double p : kLandingShares) radii[ShareName(p, "R")] = value(c.Radius(p));
        e["radii"] = std::move(radii);
        e["maxDistance"] = value(c.MaxDistance());
        if (field.Set()) {
            e["nominalOutside"] = zone.Outside(r.nominal, zone.Kinds()[k]);
            e["outside"] = share(c.Outside());
        }
        clouds[std::string(zone.Kinds()[k].name)] = std::move(e);
    }
    j["clouds"] = std::move(clouds);
    return j;
}

TJson ChecksJsonOf(const TDispersionReport& r) {
    const TDispersionSummary& s = r.summary;
    // This is dereferenced without a check because JsonReport calls it only when Checks() is
    // non-null.
    const TDispersionChecks& checks = *s.Checks();
    const TRuleSet& set = checks.Rules();
    const std::vector<TCheckResult> nominal = checks.Nominal(r.nominal, s.Zone().Field());
    const std::uint64_t n = s.Flown();
    const auto value = [&](double v) { return n == 0 ? TJson(nullptr) : TJson(v); };
    TJson rules = TJson::array();
    for (std::size_t i = 0; i < set.rules.size(); ++i) {
        const TCheckRule& rule = set.rules[i];
        const std::uint64_t k = checks.Failed(i);
        const TInterval ci = n == 0 ? TInterval{} : ClopperPearson95(k, n);
        TJson e = RuleEntryJson(rule);
        e["nominal"] = VerdictName(nominal[i].verdict);
        e["failed"] = k;
        e["notApplicable"] = checks.NotApplicable(i);
        // With n == 0, the 0/0 share never reaches the output because value returns null.
        e["share"] = value(static_cast<double>(k) / static_cast<double>(n));
        e["low"] = value(ci.low);
        e["high"] = value(ci.high);
        rules.push_back(std::move(e));
    }
    return {{"name", set.name}, {"rules", std::move(rules)}};
}

}  // namespace

std::string JsonReport(const TDispersionReport& r) {
    const TDispersionSummary& s = r.summary;
    // ordered_json keeps keys in insertion order, so the output's fields appear in the order they
    // are set below.
    TJson j;
    j["variants"] = s.Variants();
    j["asked"] = r.asked;
    j["seed"] = r.seed;
    j["stoppedByUntil"] = r.stoppedByRule;
    j["interrupted"] = r.interrupted;
    j["flown"] = s.Flown();
    j["impossible"] = TJson::object();
    for (const auto& [name, n] : s.Impossible()) j["impossible"][name] = n;
    j["failed"] = TJson::object();
    for (const auto& [message, n] : s.Failed()) j["failed"][message] = n;
    j["nominal"] = ResultsJson(r.nominal, s.Results());
    // With no variant flown every statistic is null.
    const bool none = s.Flown() == 0;
    const auto value = [&](double v) { return none ? TJson(nullptr) : TJson(v); };
    TJson results = TJson::object();
    for (std::size_t k = 0; k < s.Results().size(); ++k) {
        const TResultStats& st = s.Stats()[k];
        TJson e = {{"mean", value(st.moments.Mean())},
                   {"stdDev", value(st.moments.StdDev())},
                   {"min", value(st.quantiles.Min())}};
        for (std::size_t q = 0; q < std::size(kQuantiles); ++q)
            e[kQuantileNames[q]] = value(st.quantiles.Quantile(kQuantiles[q]));
        e["max"] = value(st.quantiles.Max());
        // The half-width is computed only from two flights on; with exactly one flight it is given
        // as 0, and with none as null.
        e["meanHalfWidth95"] = value(s.Flown() >= 2 ? MeanHalfWidth95(st.moments) : 0.0);
        if (s.Results()[k].row->bands) {
            TJson bands = TJson::object();
            for (int b = 1; b <= 3; ++b) {
                const double m = st.moments.Mean(), d = st.moments.StdDev();
                const double share = kBandShares[b - 1];
                bands["sigma" + std::to_string(b)] = {
                    {"meanPlusMinus", {value(m - b * d), value(m + b * d)}},
                    {"central",
                     {value(st.quantiles.Quantile((1 - share) / 2)),
                      value(st.quantiles.Quantile((1 + share) / 2))}}};
            }
            e["bands"] = std::move(bands);
        }
        results[std::string(s.Results()[k].name)] = std::move(e);
    }
    j["results"] = std::move(results);
    // Reports the quantile sketch's relative accuracy alongside the quantiles it bounds.
    j["quantileRelativeAccuracy"] = TQuantileSketch::kRelativeAccuracy;
    TJson sensitivity = TJson::object();
    const auto coefficients = s.Sensitivity();
    for (std::size_t k = 0; k < s.Results().size(); ++k) {
        TJson list = TJson::array();
        // Each result's list follows Ranked, so the variation with the largest absolute
        // coefficient comes first; src and share become null when no variant was flown.
        for (std::size_t v : Ranked(coefficients[k]))
            list.push_back({{"input", r.variations[v].name},
                            {"src", value(coefficients[k][v])},
                            {"share", value(coefficients[k][v] * coefficients[k][v])}});
        sensitivity[std::string(s.Results()[k].name)] = std::move(list);
    }
    j["sensitivity"] = std::move(sensitivity);
    if (!s.Exceed().empty()) {
        TJson exceed = TJson::array();
        for (std::size_t i = 0; i < s.Exceed().size(); ++i) {
            const TInterval ci = ClopperPearson95(s.Exceeding(i), s.Flown());
            exceed.push_back(
                {{"result", std::string(s.Results()[s.Exceed()[i].result].name)},
                 {"value", s.Exceed()[i].value},
                 {"count", s.Exceeding(i)},
                 {"fraction", value(static_cast<double>(s.Exceeding(i)) /
                                    static_cast<double>(s.Flown()))},
                 {"ci95", {value(ci.low), value(ci.high)}}});
        }
        j["exceedance"] = std::move(exceed);
    }
    // Each optional section is added only when its source exists: cloud kinds, paired differences,
    // or checks.
    if (!s.Zone().Kinds().empty()) j["landingZone"] = ZoneJson(r);
    if (r.paired) j["paired"] = PairedJson(*r.paired, r.pairedDesign);
    if (s.Checks()) j["checks"] = ChecksJsonOf(r);
    // The JSON is indented by two spaces and ended with a newline.
    return JsonText(j, 2) + "\n";
}

// The paired differences: each result's mean, standard deviation and the
// half-width of its mean's 95 % interval, over the variants flown on both.

std::string PairedHumanText(const TPairedDifferences& p, const std::string& design,
                            const std::string& sep) {
    std::string out = "\nDifférences appariées (« " + design +
                      " » moins les entrées courantes) :\n  Vols calculés sur les deux : " +
                      std::to_string(p.Flown()) + "\n";
    const bool none = p.Flown() == 0;
    for (std::size_t k = 0; k < p.Results().size(); ++k) {
        const TResultKind& kind = p.Results()[k];
        const TMoments& d = p.Differences()[k];
        // Speeds in km/h, as in the rest of the text.
        const auto shown = [&](double v) {
            return none ? std::string(kNone) : Human(ResultInUnit(*kind.row, v), sep);
        };
        // The half-width needs at least two variants flown on both designs; with exactly one it
        // shows as 0, and with none every figure is kNone.
        out += "  " + kind.label + " : moyenne " + shown(d.Mean()) + " ± " +
               shown(p.Flown() >= 2 ? MeanHalfWidth95(d) : 0.0) + " (à 95 %)   écart type " +
               shown(d.StdDev()) + "\n";
    }
    return out;
}

TJson PairedJson(const TPairedDifferences& p, const std::string& design) {
    const bool none = p.Flown() == 0;
    // Values stay as TMoments returns them, without the ResultInUnit conversion the text applies.
    // With no common variant every figure is null, while design and flown are still written.
    const auto value = [&](double v) { return none ? TJson(nullptr) : TJson(v); };
    TJson results = TJson::object();
    for (std::size_t k = 0; k < p.Results().size(); ++k) {
        const TMoments& d = p.Differences()[k];
        results[std::string(p.Results()[k].name)] = {
            {"mean", value(d.Mean())},
            {"stdDev", value(d.StdDev())},
            {"meanHalfWidth95", value(p.Flown() >= 2 ? MeanHalfWidth95(d) : 0.0)}};
    }
    return {{"design", design}, {"flown", p.Flown()}, {"results", std::move(results)}};
}

namespace {

// The samples' columns of the landing zone after the results': whether
// each cloud's landing is outside the field, when one is set.
enum TZoneColumnWhat : std::uint8_t { zcOutside };
struct TZoneColumn {
    std::string name;
    std::size_t cloud;
    TZoneColumnWhat what;
};

// There are no columns without a zone or without a set field. Otherwise there is one column per
// cloud, named outside or ballistic-outside with a 2 added for stage 2, so a stage-2 ballistic
// cloud gives "ballistic-outside2".
std::vector<TZoneColumn> ZoneColumns(const TLandingZone* zone) {
    std::vector<TZoneColumn> columns;
    if (!zone || !zone->Field().Set()) return columns;
    for (std::size_t k = 0; k < zone->Kinds().size(); ++k) {
        const TCloudKind& c = zone->Kinds()[k];
        std::string name = c.ballistic ? "ballistic-outside" : "outside";
        if (c.stage == 2) name += '2';
        columns.push_back({std::move(name), k, zcOutside});
    }
    return columns;
}

}  // namespace

// The column order is variant, each variation, status, each result kind, the zone columns and
// reason, the same order in which SampleRow writes its cells.
std::string SamplesHeader(const std::vector<TVariation>& variations,
                          const std::vector<TResultKind>& kinds, const TLandingZone* zone) {
    std::string line = "variant";
    for (const TVariation& v : variations) line += ',' + v.name;
    line += ",status";
    for (const TResultKind& k : kinds) line += ',' + std::string(k.name);
    for (const TZoneColumn& c : ZoneColumns(zone)) line += ',' + c.name;
    return line + ",reason\n";
}

std::string SampleRow(const TVariantOutcome& o, const std::vector<TResultKind>& kinds,
                      const TLandingZone* zone) {
    std::string line = std::to_string(o.index);
    for (double v : o.drawn) line += ',' + ShortestText(v);
    // kStatus is indexed by o.status, so its order must follow the numbering of the status values.
    static const char* const kStatus[] = {"flown", "impossible", "failed"};
    line += ',';
    line += kStatus[o.status];
    for (const TResultKind& k : kinds) {
        line += ',';
        // Variants that were not flown leave their result cells empty but still write the comma,
        // keeping every row's column count equal to the header's.
        if (o.status == osFlown) line += ShortestText(k.Of(o.results));
    }
    for (const TZoneColumn& c : ZoneColumns(zone)) {
        line += ',';
        if (o.status != osFlown) continue;
        if (c.what == zcOutside)
            line += zone->OutsideDrawn(o.results, o.drawn, zone->Kinds()[c.cloud]) ? '1' : '0';
    }
    line += ',';
    // A non-empty reason is quoted CSV-style with inner quotes doubled, so a"b becomes "a""b"; an
    // empty reason leaves the last cell empty.
    if (!o.reason.empty()) {
        line += '"';
        for (char c : o.reason) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line + '\n';
}

std::string DurationText(double seconds) {
    // Beyond a thousand days the figure says nothing more.
    const long long s = seconds > 0 ? std::llround(std::min(seconds, 1e8)) : 0;
    // Seconds are whole after rounding, with 0 for non-positive or NaN input: 125.4 gives "2 min 5
    // s" and 3725 gives "1 h 2 min", with seconds dropped from one hour on.
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}
