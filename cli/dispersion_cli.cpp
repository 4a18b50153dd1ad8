#include "cli/dispersion_cli.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "cli/dispersion_plot.h"
#include "cli/flight_record.h"
#include "cli/messages.h"
#include "cli/save_file.h"
#include "cli/text.h"
#include "dispersion/runner.h"
#include "dispersion/summary.h"
#include "engine/errors.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"

namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> stopSignal{0};  // the signal that stopped the run
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Ctrl+C, SIGTERM and SIGHUP stop the run alike: what was flown is summed
// up and the files are completed.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    interrupted = true;
}

// Six significant digits with the active separator, for people.
std::string Human(double v, const std::string& separator) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    std::string text(buf);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text;
}

// What the summary shows where no variant was flown: no statistic at all.
constexpr const char* kNone = "—";
constexpr double kKmhPerMs = 3.6;

// A share as a percentage with one decimal and the active separator: "68,3".
std::string Percent(double share, const std::string& separator) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.1f", share * 100);
    std::string text(buf);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text;
}

constexpr double kQuantiles[] = {0.01, 0.05, 0.5, 0.95, 0.99};
constexpr const char* kQuantileNames[] = {"p1", "p5", "p50", "p95", "p99"};
constexpr const char* kQuantileLabels[] = {"1 %", "5 %", "50 %", "95 %", "99 %"};
// The shares of a normal law within 1, 2 and 3 standard deviations.
constexpr double kBandShares[] = {0.682689492137086, 0.954499736103642, 0.997300203936740};

// A variation as the user gave it, for the summary's heading.
std::string VariationText(const TVariation& v, const std::string& separator) {
    if (v.law == vlUniform)
        return v.name + " uniforme " + Human(v.low, separator) + ".." + Human(v.high, separator);
    return v.name + " écart type " + Human(v.deviation, separator) + (v.percent ? " %" : "");
}

// The inputs ranked by the size of their coefficient on one result.
std::vector<std::size_t> Ranked(const std::vector<double>& coefficients) {
    std::vector<std::size_t> order(coefficients.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::fabs(coefficients[a]) > std::fabs(coefficients[b]);
    });
    return order;
}

struct TReport {
    const TDispersionSummary& summary;
    const TScaleOptions& scale;
    const TFlightResults& nominal;
    std::uint64_t asked;
    bool stoppedByRule;
    bool interrupted;
};

std::string HumanReport(const TReport& r, const std::string& sep) {
    const TDispersionSummary& s = r.summary;
    std::string out = "Dispersion : " + std::to_string(s.Variants()) + " variantes sur " +
                      std::to_string(r.asked) + " demandées (graine " +
                      std::to_string(r.scale.seed) + ")";
    if (r.stoppedByRule) out += ", arrêt par --until";
    if (r.interrupted) out += ", interrompue";
    out += "\nVariations :";
    if (r.scale.variations.empty()) out += " aucune";
    for (std::size_t k = 0; k < r.scale.variations.size(); ++k)
        out += (k ? " ; " : " ") + VariationText(r.scale.variations[k], sep);
    out += "\nVols calculés : " + std::to_string(s.Flown()) + "\n";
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
        const double unit = kind.kmh ? kKmhPerMs : 1.0;
        const auto shown = [&](double v) { return none ? std::string(kNone) : Human(v * unit, sep); };
        out += '\n';
        out += kind.label;
        out += '\n';
        out += "  nominal " + Human(kind.Of(r.nominal) * unit, sep) + "   moyenne " +
               shown(st.moments.Mean()) + "   écart type " + shown(st.moments.StdDev()) +
               "\n  min " + shown(st.quantiles.Min());
        for (std::size_t q = 0; q < std::size(kQuantiles); ++q)
            out += "   " + std::string(kQuantileLabels[q]) + " " +
                   shown(st.quantiles.Quantile(kQuantiles[q]));
        out += "   max " + shown(st.quantiles.Max()) + "\n";
        if (kind.bands) {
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

    if (!r.scale.variations.empty()) {
        out +=
            "\nCe qui compte le plus (coefficient de régression standardisé ; son carré est la "
            "part de variance expliquée) :\n";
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
                out += std::string(first ? " " : ", ") + r.scale.variations[j].name + " " +
                       (c >= 0 ? "+" : "") + Human(std::round(c * 1000) / 1000, sep) + " (" +
                       Human(std::round(c * c * 1000) / 10, sep) + " %)";
                first = false;
            }
            out += "\n";
        }
    }
    return out;
}

TJson ResultsJson(const TFlightResults& r, const std::vector<TResultKind>& kinds) {
    TJson j = TJson::object();
    for (const TResultKind& k : kinds) j[std::string(k.name)] = k.Of(r);
    return j;
}

std::string JsonReport(const TReport& r) {
    const TDispersionSummary& s = r.summary;
    TJson j;
    j["variants"] = s.Variants();
    j["asked"] = r.asked;
    j["seed"] = r.scale.seed;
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
        e["meanHalfWidth95"] = value(s.Flown() >= 2 ? MeanHalfWidth95(st.moments) : 0.0);
        if (s.Results()[k].bands) {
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
    j["quantileRelativeAccuracy"] = TQuantileSketch::kRelativeAccuracy;
    TJson sensitivity = TJson::object();
    const auto coefficients = s.Sensitivity();
    for (std::size_t k = 0; k < s.Results().size(); ++k) {
        TJson list = TJson::array();
        for (std::size_t v : Ranked(coefficients[k]))
            list.push_back({{"input", r.scale.variations[v].name},
                            {"src", value(coefficients[k][v])},
                            {"share", value(coefficients[k][v] * coefficients[k][v])}});
        sensitivity[std::string(s.Results()[k].name)] = std::move(list);
    }
    j["sensitivity"] = std::move(sensitivity);
    return j.dump(2) + "\n";
}

// The samples file, written whole or not at all.
class TSamplesFile {
  public:
    TSamplesFile(const std::string& path, const TScaleOptions& scale,
                 const std::vector<TResultKind>& kinds)
        : save_(path), file_(save_.Stream()), kinds_(kinds) {
        file_ << "variant";
        for (const TVariation& v : scale.variations) file_ << ',' << v.name;
        file_ << ",status";
        for (const TResultKind& k : kinds_) file_ << ',' << k.name;
        file_ << ",reason\n";
    }

    void Add(const TVariantOutcome& o) {
        file_ << o.index;
        for (double v : o.drawn) file_ << ',' << ShortestText(v);
        static const char* const kStatus[] = {"flown", "impossible", "failed"};
        file_ << ',' << kStatus[o.status];
        for (const TResultKind& k : kinds_) {
            file_ << ',';
            if (o.status == osFlown) file_ << ShortestText(k.Of(o.results));
        }
        file_ << ',';
        if (!o.reason.empty()) {
            std::string quoted = "\"";
            for (char c : o.reason) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            file_ << quoted << '"';
        }
        file_ << '\n';
    }

    // Renames into place; false when anything was lost.
    bool Finish() { return save_.Commit(); }
    std::string Reason() const { return save_.Reason(); }

  private:
    TSaveFile save_;
    std::ostream& file_;
    std::vector<TResultKind> kinds_;
};

// A progress line on standard error, redrawn at most five times a second.
class TProgress {
  public:
    TProgress(std::uint64_t total, bool shown, std::ostream& err)
        : total_(total), shown_(shown), err_(err), start_(std::chrono::steady_clock::now()) {}

    void Update(std::uint64_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (done < total_ && now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        const double fraction = static_cast<double>(done) / static_cast<double>(total_);
        const int width = 30;
        const int filled = static_cast<int>(fraction * width);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), '-');
        char text[200];
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0.0;
        std::snprintf(text, sizeof text,
                      "\r[%s] %3d %% %llu/%llu vols, %.0f vols/s, reste %s ", bar.c_str(),
                      static_cast<int>(fraction * 100), static_cast<unsigned long long>(done),
                      static_cast<unsigned long long>(total_), rate, DurationText(left).c_str());
        err_ << text << std::flush;
    }
    void Clear() {
        if (shown_) err_ << "\r\033[K" << std::flush;
    }

  private:
    std::uint64_t total_;
    bool shown_;
    std::ostream& err_;
    std::chrono::steady_clock::time_point start_, last_{};
};

}  // namespace

std::string DurationText(double seconds) {
    // Beyond a thousand days the figure says nothing more.
    const long long s = seconds > 0 ? std::llround(std::min(seconds, 1e8)) : 0;
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

int RunDispersion(const TSimOptions& options, const TScaleOptions& scale, std::ostream& out,
                  std::ostream& err) {
    TDispersionPlan plan;
    TFlightResults nominal;
    try {
        plan.nominal = ReadFlightInputs(options.texts, options.twoStage, options.decimalSeparator);
        plan.nominal.motors = options.motors;
        TFlightRecord record;
        FlyRecorded(plan.nominal, record);
        nominal = record.results;
    } catch (const std::exception& e) {
        err << TerminalText("Vol nominal : " + RunErrorText(e, options.texts,
                                                           options.decimalSeparator, fnOption))
            << '\n';
        return 1;
    }
    plan.variations = scale.variations;
    plan.seed = scale.seed;
    plan.count = *scale.dispersion;
    plan.threads = scale.Threads();

    // The handlers come first: a signal that finds the samples' temporary
    // file created stops the run cleanly.
    interrupted = false;
    stopSignal = 0;
    struct sigaction action {
    }, previous[std::size(kStopSignals)]{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &previous[i]);

    TDispersionSummary summary(plan.variations.size(), options.twoStage,
                               LandingRows(plan.nominal, plan.variations));
    std::optional<TSamplesFile> samples;
    if (scale.samplesPath) samples.emplace(*scale.samplesPath, scale, summary.Results());
    TProgress progress(plan.count, ::isatty(STDERR_FILENO) == 1, err);
    bool stoppedByRule = false;

    TRunHooks hooks;
    hooks.consume = [&](const TVariantOutcome& o) {
        summary.Add(o);
        if (samples) samples->Add(o);
    };
    if (!scale.until.empty())
        hooks.stopAfterChunk = [&](std::uint64_t) {
            stoppedByRule = UntilMet(summary, scale.until);
            return stoppedByRule;
        };
    hooks.tick = [&](std::uint64_t done) { progress.Update(done); };
    hooks.interrupt = &interrupted;
    RunVariants(plan, hooks);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &previous[i], nullptr);
    progress.Clear();
    const bool stopped = interrupted.load() && summary.Variants() < plan.count && !stoppedByRule;

    const TReport report{summary, scale, nominal, plan.count, stoppedByRule, stopped};
    out << (options.json ? JsonReport(report)
                               : HumanReport(report, options.decimalSeparator));
    int status = stopped ? 128 + stopSignal.load() : 0;
    if (samples && !samples->Finish()) {
        err << TerminalText("Impossible d'écrire les variantes dans '" + *scale.samplesPath +
                            "' : " + samples->Reason() + ".")
            << '\n';
        status = 1;
    }
    if (scale.plotPath && !SaveDispersionPlot(*scale.plotPath, summary, options.decimalSeparator)) {
        err << TerminalText("Impossible d'écrire l'image '" + *scale.plotPath + "'.") << '\n';
        status = 1;
    }
    return status;
}
