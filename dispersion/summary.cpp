/*
 * Describes and accumulates the results of a dispersion study's variants. LandingRows and
 * DispersionResults decide which results a study reports; the position in that list is the result
 * index used by thresholds, stopping rules and statistics. TDispersionSummary adds each outcome to
 * counts by reason, per-result moments and quantile sketches, the sensitivity sums, exceedance
 * counts, the landing zone and an optional checklist. Merge joins summaries of the same shape,
 * State and LoadState write and check a summary as JSON, UntilHalfWidth and UntilMet judge the
 * stopping rules, and ReadUntil and ReadResultValue parse them from text.
 */
#include "dispersion/summary.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "inputs/inputs.h"

TLandingRows LandingRows(const TFlightInputs& nominal, std::span<const TVariation> variations,
                         bool field) {
    TLandingRows rows;
    // Ballistic rows appear when a parachute setting is nonzero or when either one is varied.
    rows.ballistic = nominal.parachute1 != 0.0 || nominal.parachute2 != 0.0;
    rows.space = ReportsGround(nominal);
    // A field, a wind or reported ground positions alone bring in the landing rows.
    rows.landing = rows.ballistic || nominal.wind != 0.0 || rows.space || field;
    for (const TVariation& v : variations) {
        if (v.input == &TFlightInputs::parachute1 || v.input == &TFlightInputs::parachute2)
            rows.ballistic = rows.landing = true;
        if (v.input == &TFlightInputs::wind || v.input == &TFlightInputs::deployDelay1 ||
            v.input == &TFlightInputs::deployDelay2)
            rows.landing = true;
        // Varying crosswind, azimuth or the wind's scale or direction moves the landing point, so
        // landing and space rows both appear.
        if (v.input == &TFlightInputs::crosswind || v.input == &TFlightInputs::launchAzimuth ||
            v.input == &TFlightInputs::windScale || v.input == &TFlightInputs::windDirection)
            rows.landing = rows.space = true;
    }
    return rows;
}

std::vector<TResultKind> DispersionResults(bool twoStage, TLandingRows rows) {
    std::vector<TResultKind> kinds;
    const TResultsShown shown{.twoStage = twoStage,
                              .landing = rows.landing,
                              .ballistic = rows.ballistic,
                              .space = rows.space};
    // Kinds keep kResults' order, and circular rows are left out.
    for (const TResultRow& row : kResults)
        if (Shows(row, shown) && !row.circular)
            kinds.push_back({.name = row.name, .label = ResultLabel(row, twoStage), .row = &row});
    return kinds;
}

namespace {

std::optional<std::size_t> FindIn(const std::vector<TResultKind>& kinds, std::string_view name) {
    // The first kind with that name wins; a name not listed gives nullopt.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].name == name) return i;
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> FindResult(std::string_view name, bool twoStage, TLandingRows rows) {
    // The list is rebuilt on each call from the flags given.
    return FindIn(DispersionResults(twoStage, rows), name);
}

std::optional<std::size_t> TDispersionSummary::Find(std::string_view name) const {
    return FindIn(results_, name);
}

TDispersionSummary::TDispersionSummary(std::size_t variations, bool twoStage, TLandingRows rows,
                                       std::vector<TExceed> exceed,
                                       std::optional<TLandingZone> zone,
                                       std::optional<TDispersionChecks> checks)
    : results_(DispersionResults(twoStage, rows)),
      exceed_(std::move(exceed)),
      exceeding_(exceed_.size(), 0),
      stats_(results_.size()),
      sensitivity_(variations, results_.size()),
      y_(results_.size()),
      zone_(zone ? std::move(*zone)
                 : TLandingZone(CloudKinds(twoStage, rows.landing, rows.ballistic), {}, 0.0,
                                std::nullopt)),
      checks_(std::move(checks)) {}

void TDispersionSummary::Add(const TVariantOutcome& outcome) {
    // Every outcome counts as a variant; impossible and failed ones are only counted by reason and
    // feed no statistics.
    ++variants_;
    if (outcome.status == osImpossible) {
        ++impossible_[outcome.reason];
        return;
    }
    if (outcome.status == osFailed) {
        ++failed_[outcome.reason];
        return;
    }
    for (std::size_t r = 0; r < results_.size(); ++r) {
        // y_ is scratch reused for each outcome, one value per result, in result order.
        y_[r] = results_[r].Of(outcome.results);
        stats_[r].moments.Add(y_[r]);
        stats_[r].quantiles.Add(y_[r]);
    }
    sensitivity_.Add(outcome.drawn, y_);
    for (std::size_t i = 0; i < exceed_.size(); ++i)
        if (y_[exceed_[i].result] > exceed_[i].value) ++exceeding_[i];
    zone_.Add(outcome.results, outcome.drawn);
    if (checks_) checks_->Add(outcome.results, outcome.drawn, zone_.Field());
}

namespace {

bool SameExceed(const std::vector<TExceed>& a, const std::vector<TExceed>& b) {
    // The four-iterator form also requires equal lengths, with pairs compared in order.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TExceed& x, const TExceed& y) {
        return x.result == y.result && x.value == y.value;
    });
}

}  // namespace

bool TDispersionSummary::Merge(const TDispersionSummary& other) {
    // Every shape check runs before any count changes, so a refused merge leaves this summary as
    // it was.
    if (other.results_.size() != results_.size() || !SameExceed(exceed_, other.exceed_) ||
        other.zone_.Kinds().size() != zone_.Kinds().size() ||
        checks_.has_value() != other.checks_.has_value() ||
        (checks_ && !checks_->SameRules(*other.checks_)))
        return false;
    for (std::size_t r = 0; r < results_.size(); ++r)
        if (results_[r].name != other.results_[r].name) return false;
    // The sensitivity's merge is tried before the other counts change.
    if (!sensitivity_.Merge(other.sensitivity_)) return false;
    variants_ += other.variants_;
    for (const auto& [name, n] : other.impossible_) impossible_[name] += n;
    for (const auto& [message, n] : other.failed_) failed_[message] += n;
    for (std::size_t r = 0; r < stats_.size(); ++r) {
        stats_[r].moments.Merge(other.stats_[r].moments);
        stats_[r].quantiles.Merge(other.stats_[r].quantiles);
    }
    for (std::size_t i = 0; i < exceeding_.size(); ++i) exceeding_[i] += other.exceeding_[i];
    zone_.Merge(other.zone_);
    if (checks_) checks_->Merge(*other.checks_);
    return true;
}

nlohmann::ordered_json TDispersionSummary::State() const {
    using TJson = nlohmann::ordered_json;
    TJson results = TJson::object();
    for (std::size_t r = 0; r < results_.size(); ++r)
        results[std::string(results_[r].name)] = {{"moments", stats_[r].moments.State()},
                                                  {"quantiles", stats_[r].quantiles.State()}};
    TJson exceed = TJson::array();
    for (std::size_t i = 0; i < exceed_.size(); ++i)
        exceed.push_back({{"result", std::string(results_[exceed_[i].result].name)},
                          {"value", exceed_[i].value},
                          {"count", exceeding_[i]}});
    TJson state = {{"variants", variants_},   {"impossible", impossible_},
                   {"failed", failed_},       {"results", std::move(results)},
                   {"exceed", std::move(exceed)}, {"sensitivity", sensitivity_.State()}};
    // A zone with no cloud kinds writes no "landing" entry.
    if (!zone_.Kinds().empty()) state["landing"] = zone_.State();
    // A summary without a checklist is written as it always was.
    if (checks_) state["checks"] = checks_->State();
    return state;
}

namespace {

// The counts of a state's "impossible" or "failed": each reason with a
// count of at least one, their total within `limit`.
std::map<std::string, std::uint64_t> ReasonCounts(const nlohmann::ordered_json& j,
                                                  std::uint64_t limit, std::uint64_t& total) {
    if (!j.is_object()) throw std::runtime_error("comptes illisibles");
    std::map<std::string, std::uint64_t> counts;
    for (const auto& [reason, n] : j.items()) {
        // Comparing with limit minus total keeps the sum from wrapping: with limit 10 and 7
        // counted, a count of 4 is refused. Zero counts are refused too.
        if (!n.is_number_unsigned() || n.get<std::uint64_t>() == 0 ||
            n.get<std::uint64_t>() > limit - total)
            throw std::runtime_error("comptes incohérents");
        total += n.get<std::uint64_t>();
        counts[reason] = n.get<std::uint64_t>();
    }
    return counts;
}

}  // namespace

void TDispersionSummary::LoadState(const nlohmann::ordered_json& state) {
    // Everything is read into locals and assigned only at the end, so any throw leaves the summary
    // unchanged; JSON errors come out as runtime_error with a French message.
    try {
        const auto& results = state.at("results");
        if (!results.is_object() || results.size() != results_.size())
            throw std::runtime_error("autres résultats que ceux de l'étude");
        std::vector<TResultStats> stats(results_.size());
        for (std::size_t r = 0; r < results_.size(); ++r) {
            // Equal sizes plus at() on each name require the state to hold exactly the study's
            // results.
            const auto& e = results.at(std::string(results_[r].name));
            stats[r].moments = TMoments::FromState(e.at("moments"));
            stats[r].quantiles = TQuantileSketch::FromState(e.at("quantiles"));
        }
        // The state is loaded into a copy of the current sensitivity, which keeps its shape.
        TSensitivity sensitivity = sensitivity_;
        sensitivity.LoadState(state.at("sensitivity"));
        // The sensitivity's count of flown flights is the reference for every other count.
        const std::uint64_t flown = sensitivity.Count();
        const auto& exceed = state.at("exceed");
        if (!exceed.is_array() || exceed.size() != exceed_.size())
            throw std::runtime_error("autres seuils que ceux de l'étude");
        std::vector<std::uint64_t> exceeding(exceed_.size());
        for (std::size_t i = 0; i < exceed_.size(); ++i) {
            const auto& e = exceed[i];
            if (!e.is_object() || !e.at("result").is_string() || !e.at("value").is_number() ||
                e.at("result").get<std::string>() != results_[exceed_[i].result].name ||
                e.at("value").get<double>() != exceed_[i].value)
                throw std::runtime_error("autres seuils que ceux de l'étude");
            const auto& count = e.at("count");
            // No more flights above a value than flights flown.
            if (!count.is_number_unsigned() || count.get<std::uint64_t>() > flown)
                throw std::runtime_error("comptes incohérents");
            exceeding[i] = count.get<std::uint64_t>();
        }
        const auto& variantsJson = state.at("variants");
        if (!variantsJson.is_number_unsigned()) throw std::runtime_error("comptes incohérents");
        const auto variants = variantsJson.get<std::uint64_t>();
        std::uint64_t notFlown = 0;
        // notFlown runs across both calls, so impossible and failed together stay within the
        // variants.
        auto impossible = ReasonCounts(state.at("impossible"), variants, notFlown);
        auto failed = ReasonCounts(state.at("failed"), variants, notFlown);
        // With 100 variants, 3 impossible and 2 failed, exactly 95 must have flown.
        if (notFlown + flown != variants) throw std::runtime_error("comptes incohérents");
        // Every flown flight adds one value to each result's moments and
        // sketch, and the same sums to the sensitivity's.
        for (std::size_t r = 0; r < results_.size(); ++r)
            if (stats[r].moments.Count() != flown || stats[r].quantiles.Count() != flown ||
                !sensitivity.SameSums(sensitivity.Inputs() + r, stats[r].moments))
                throw std::runtime_error("comptes incohérents");
        TLandingZone zone = zone_;
        // A zone with kinds requires a "landing" entry, and one without kinds rejects it.
        if (!zone.Kinds().empty()) zone.LoadState(state.at("landing"), flown);
        else if (state.contains("landing"))
            throw std::runtime_error("autres zones de chute que celles de l'étude");
        std::optional<TDispersionChecks> checks = checks_;
        if (checks) checks->LoadState(state.at("checks"), flown);
        else if (state.contains("checks"))
            throw std::runtime_error("contrôles d'une étude qui n'en a pas");
        // The checks are passed and the new contents are committed.
        stats_ = std::move(stats);
        checks_ = std::move(checks);
        exceeding_ = std::move(exceeding);
        zone_ = std::move(zone);
        sensitivity_ = std::move(sensitivity);
        variants_ = variants;
        impossible_ = std::move(impossible);
        failed_ = std::move(failed);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("contenu illisible (") + e.what() + ")");
    }
}

double UntilHalfWidth(const TDispersionSummary& summary, const TUntil& rule) {
    // Each rule's half-width is that of a 95% interval, and INFINITY marks one that cannot be
    // measured yet, so the rule stays unmet.
    const std::uint64_t n = summary.Flown();
    switch (rule.kind) {
        case ukMean:
            return MeanHalfWidth95(summary.Stats()[rule.result].moments);
        case ukRadius: {
            // For radius rules, the result field indexes a landing cloud.
            if (rule.result >= summary.Zone().Clouds().size()) return INFINITY;
            const TLandingCloud& cloud = summary.Zone().Clouds()[rule.result];
            const auto [low, high] = cloud.RadiusInterval95(rule.share);
            const double half = (high - low) / 2;
            if (!rule.relative) return half;
            const double r = cloud.Radius(rule.share);
            // A relative rule divides by the radius: an interval of 90 to 110 around a radius of
            // 100 gives 0.1.
            return r > 0 ? half / r : INFINITY;
        }
        case ukOutside: {
            if (n == 0) return INFINITY;
            // The share of flights landing outside is bounded by an exact binomial interval over
            // the flights flown.
            const TInterval ci = ClopperPearson95(summary.Zone().AnyOutside(), n);
            return (ci.high - ci.low) / 2;
        }
        case ukChecks: {
            const TDispersionChecks* checks = summary.Checks();
            if (n == 0 || !checks) return INFINITY;
            double widest = 0.0;
            // Every rule of the checklist must be narrow enough, so the widest half-width is the
            // one compared.
            for (std::size_t i = 0; i < checks->Rules().rules.size(); ++i) {
                const TInterval ci = ClopperPearson95(checks->Failed(i), n);
                widest = std::max(widest, (ci.high - ci.low) / 2);
            }
            return widest;
        }
    }
    return INFINITY;
}

bool UntilMet(const TDispersionSummary& summary, std::span<const TUntil> rules) {
    // No rule, or fewer flights than kUntilMinimum, never stops a run.
    if (rules.empty() || summary.Flown() < kUntilMinimum) return false;
    for (const TUntil& rule : rules)
        if (!(UntilHalfWidth(summary, rule) < rule.halfWidth)) return false;
    return true;
}

std::pair<std::size_t, double> ReadResultValue(std::string_view text, bool twoStage,
                                               TLandingRows rows,
                                               std::string_view decimalSeparator,
                                               std::string_view valueName) {
    const auto eq = text.find('=');
    // Without an '=', the whole text is taken as the name, and the npos check below then rejects
    // it.
    const auto result = FindResult(text.substr(0, eq), twoStage, rows);
    if (eq == std::string_view::npos || !result) {
        std::string names;
        for (const TResultKind& k : DispersionResults(twoStage, rows))
            names += (names.empty() ? "" : ", ") + std::string(k.name);
        throw TToleranceError("la forme attendue est RÉSULTAT=" + std::string(valueName) +
                              ", RÉSULTAT parmi " + names);
    }
    // A value that does not parse becomes NaN, left for the caller to reject.
    return {*result, ReadEitherSeparator(text.substr(eq + 1), decimalSeparator).value_or(NAN)};
}

namespace {

// The radius rules' names of `kinds`, with their cloud and share:
// "R95", "R95-2", "ballistic-R95", "ballistic-R95-2".
struct TRadiusName {
    std::string name;
    std::size_t cloud;
    double share;
};
std::vector<TRadiusName> RadiusNames(const std::vector<TCloudKind>& kinds) {
    std::vector<TRadiusName> names;
    for (std::size_t k = 0; k < kinds.size(); ++k)
        for (const double share : kLandingShares) {
            std::string name = kinds[k].ballistic ? "ballistic-R" : "R";
            // The share is rounded to a whole percent: 0.95 gives 95, so a ballistic second-stage
            // cloud is named "ballistic-R95-2".
            name += std::to_string(static_cast<int>(share * 100 + 0.5));
            if (kinds[k].stage == 2) name += "-2";
            names.push_back({std::move(name), k, share});
        }
    return names;
}

}  // namespace

TUntil ReadUntil(std::string_view text, bool twoStage, TLandingRows rows,
                 const std::string& decimalSeparator) {
    const auto eq = text.find('=');
    const std::string_view name = text.substr(0, eq);
    const auto kinds = CloudKinds(twoStage, rows.landing, rows.ballistic);
    TUntil rule;
    const auto radius = RadiusNames(kinds);
    const auto found = std::find_if(radius.begin(), radius.end(),
                                    [&](const TRadiusName& r) { return r.name == name; });
    // "outside" is known only when there are landing clouds; "checks" is always accepted here.
    if (eq != std::string_view::npos &&
        (found != radius.end() || (name == "outside" && !kinds.empty()) || name == "checks")) {
        std::string_view value = text.substr(eq + 1);
        // A trailing % divides the value by 100: for outside and checks it is a probability, for a
        // radius it makes the rule relative, so "R95=5%" needs a half-width of 5% of the radius.
        const bool percent = value.ends_with('%');
        if (percent) value.remove_suffix(1);
        const double h = ReadEitherSeparator(value, decimalSeparator).value_or(NAN);
        // The negated test also rejects NaN from unparsed text.
        if (!(h > 0) || !std::isfinite(h))
            throw TToleranceError("la demi-largeur doit être un nombre strictement positif");
        if (name == "checks") {
            rule.kind = ukChecks;
            rule.halfWidth = percent ? h / 100 : h;
        } else if (name == "outside") {
            rule.kind = ukOutside;
            rule.halfWidth = percent ? h / 100 : h;
        } else {
            rule.kind = ukRadius;
            rule.result = found->cloud;
            rule.share = found->share;
            rule.relative = percent;
            rule.halfWidth = percent ? h / 100 : h;
        }
        return rule;
    }
    std::pair<std::size_t, double> read;
    try {
        // Any other name is read as a result and its half-width.
        read = ReadResultValue(text, twoStage, rows, decimalSeparator, "DEMI-LARGEUR");
    } catch (const TToleranceError& e) {
        if (kinds.empty()) throw;
        std::string names = e.what();
        // When clouds exist, the error also lists the radius names and outside.
        for (const TRadiusName& r : radius) names += ", " + r.name;
        throw TToleranceError(names + ", outside");
    }
    const auto [result, h] = read;
    if (!(h > 0) || !std::isfinite(h))
        throw TToleranceError("la demi-largeur doit être un nombre strictement positif");
    rule.result = result;
    rule.halfWidth = h;
    return rule;
}
