#pragma once
// What a dispersion found, accumulated one outcome at a time in index
// order: the statistics of each result, the sensitivity of each result to
// each varied input, and the variants that were not flown or failed.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dispersion/checks.h"
#include "dispersion/landing.h"
#include "dispersion/runner.h"
#include "dispersion/stats.h"
#include "dispersion/variation.h"
#include "results/resulttable.h"

// One result of a flight as a dispersion reports it: a row of kResults,
// by its machine name ("apogee", "range2").
struct TResultKind {
    std::string_view name;
    std::string label;  // French, with the unit people read it in (ResultLabel)
    const TResultRow* row = nullptr;

    double Of(const TFlightResults& r) const { return ResultValue(*row, r); }
};

// Which landing results a dispersion reports: the landing point, speed and
// flight time with a wind or a parachute set or varied; the ballistic
// landing point as well with a parachute set or varied.
struct TLandingRows {
    bool landing = false;
    bool ballistic = false;
    // Where the stages land across the plane, how far and which way: with
    // a wind across the plane, a profile or an azimuth, set or varied.
    bool space = false;
};
// A field to judge the landings against asks for them too (`field`).
TLandingRows LandingRows(const TFlightInputs& nominal, std::span<const TVariation> variations,
                         bool field = false);

// The results a dispersion reports, in kResults' order: stage 1's, then
// stage 2's in two-stage mode, then each stage's landing results when
// asked; the results before the landing ones keep their places whatever
// the landing rows.
std::vector<TResultKind> DispersionResults(bool twoStage, TLandingRows rows = {});

// The result named `name` among DispersionResults(twoStage, rows).
std::optional<std::size_t> FindResult(std::string_view name, bool twoStage,
                                      TLandingRows rows = {});

struct TResultStats {
    TMoments moments;
    TQuantileSketch quantiles;
};

// An exceedance: the share of the flights whose result `result` is above
// `value` (SI units).
struct TExceed {
    std::size_t result = 0;
    double value = 0.0;
};

class TDispersionSummary {
  public:
    // `zone`: where the landings are gathered, empty of landings (its
    // clouds those of CloudKinds for these rows); by default, those clouds
    // with no field, for a launch whose azimuth does not vary. `checks`:
    // the checklist each flight is judged by (its field rule against the
    // zone's field); none, no checklist work at all.
    TDispersionSummary(std::size_t variations, bool twoStage, TLandingRows rows = {},
                       std::vector<TExceed> exceed = {},
                       std::optional<TLandingZone> zone = std::nullopt,
                       std::optional<TDispersionChecks> checks = std::nullopt);

    void Add(const TVariantOutcome& outcome);
    // Adds what another summary of the same dispersion found (other
    // variants): the same bits as one summary of both, in any order. False,
    // and nothing added, when its results, inputs or exceedances differ.
    bool Merge(const TDispersionSummary& other);

    // Everything the summary holds, as JSON, and read back: LoadState throws
    // std::runtime_error (French) when the state does not read or is not
    // one of a summary made like this one.
    nlohmann::ordered_json State() const;
    void LoadState(const nlohmann::ordered_json& state);

    const std::vector<TResultKind>& Results() const { return results_; }
    // The place among Results() of the result named `name`, if reported.
    std::optional<std::size_t> Find(std::string_view name) const;
    const std::vector<TResultStats>& Stats() const { return stats_; }
    std::uint64_t Variants() const { return variants_; }
    std::uint64_t Flown() const { return sensitivity_.Count(); }
    // Not flown, by the name of the impossible value.
    const std::map<std::string, std::uint64_t>& Impossible() const { return impossible_; }
    // Failed, by the run's message.
    const std::map<std::string, std::uint64_t>& Failed() const { return failed_; }
    // sensitivity[result][variation]: standardized regression coefficients.
    std::vector<std::vector<double>> Sensitivity() const { return sensitivity_.Coefficients(); }
    const std::vector<TExceed>& Exceed() const { return exceed_; }
    // The flights above exceed[i]'s value.
    std::uint64_t Exceeding(std::size_t i) const { return exceeding_[i]; }
    const TLandingZone& Zone() const { return zone_; }
    // The checklist's counts, null without a rule set.
    const TDispersionChecks* Checks() const { return checks_ ? &*checks_ : nullptr; }

  private:
    std::vector<TResultKind> results_;
    std::vector<TExceed> exceed_;
    std::vector<std::uint64_t> exceeding_;
    std::vector<TResultStats> stats_;
    TSensitivity sensitivity_;
    std::vector<double> y_;
    TLandingZone zone_;
    std::optional<TDispersionChecks> checks_;
    std::uint64_t variants_ = 0;
    std::map<std::string, std::uint64_t> impossible_, failed_;
};

// A stopping rule, met once the 95 % interval of a figure is narrow enough:
// its half-width below `halfWidth` (in the figure's SI unit, or as a share
// of the figure when `relative`). The figures: the mean of a result, the
// radius within which a share of a cloud's landings lie, the share of the
// flights landing outside the field, the share of the flights failing each
// rule of the checklist (every one of them). The rules are judged after each
// chunk, once at least kUntilMinimum flights were flown.
enum TUntilKind : std::uint8_t { ukMean, ukRadius, ukOutside, ukChecks };
struct TUntil {
    std::size_t result = 0;  // ukMean: the result; ukRadius: the cloud
    double halfWidth = 0.0;
    TUntilKind kind = ukMean;
    double share = 0.0;  // ukRadius: 0.5, 0.9, 0.95 or 0.99
    bool relative = false;
};
inline constexpr std::uint64_t kUntilMinimum = 100;

// The half-width of the 95 % interval a rule judges, in its unit or as a
// share of its figure (infinite while it cannot be told).
double UntilHalfWidth(const TDispersionSummary& summary, const TUntil& rule);

bool UntilMet(const TDispersionSummary& summary, std::span<const TUntil> rules);

// "RÉSULTAT=VALEUR" as typed (--until, --exceed): the place of the result
// among DispersionResults(twoStage, rows) and the value read with
// `decimalSeparator` or a point (NaN when it does not read). Throws
// TToleranceError naming the results when the name is not one of them;
// `valueName` names the value in that message.
std::pair<std::size_t, double> ReadResultValue(std::string_view text, bool twoStage,
                                               TLandingRows rows,
                                               std::string_view decimalSeparator,
                                               std::string_view valueName);

// A stopping rule as typed, "RÉSULTAT=DEMI-LARGEUR", the half-width in the
// result's SI unit (m, s or m/s), read with `decimalSeparator` or a point;
// or "R95=DEMI-LARGEUR" (R50, R90, R95 or R99 of stage 1's landings; "-2"
// after it for stage 2's, "ballistic-" before it for the ballistic ones),
// in metres or, ending with %, in percent of the radius; or
// "outside=DEMI-LARGEUR", the share outside the field in percent when it
// ends with %; or "checks=DEMI-LARGEUR", the share of the flights failing
// each rule of the checklist, likewise (the caller refuses it without a
// rule set). Throws TToleranceError with the French reason; the caller
// says where.
TUntil ReadUntil(std::string_view text, bool twoStage, TLandingRows rows,
                 const std::string& decimalSeparator);
