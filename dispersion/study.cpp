/*
 * Runs one dispersion study: it builds the landing rows, flies the nominal flight and prepares an
 * empty summary at construction, then gathers parts flown earlier and the variants it flies itself
 * into that summary. AddPart reads a saved summary into a fresh one and merges it under the lock,
 * advancing the count of variants already done. Run starts the runner after those variants, adding
 * each outcome and any paired difference under the same lock, and asks the stopping rule after
 * each chunk. Readers take that lock, and the counters they read are atomics.
 */
#include "dispersion/study.h"

#include <algorithm>
#include <exception>
#include <thread>

unsigned StudyThreads(unsigned asked) {
    // hardware_concurrency may report 0, so the maximum with 1 guarantees at least one thread.
    if (asked) return asked;
    return std::max(1U, std::thread::hardware_concurrency());
}

TDispersionStudy::TDispersionStudy(TStudySetup setup)
    : setup_(std::move(setup)),
      rows_(LandingRows(setup_.nominal, setup_.variations, setup_.field.Set())),
      nominal_(RunFlight(setup_.nominal)),
      summary_(NewSummary()) {
    // An end of 0 means the whole study, so the part runs up to the asked count.
    if (setup_.end == 0) setup_.end = setup_.asked;
    // The paired differences are built on the summary's result kinds, so their indices match the
    // summary's results.
    if (setup_.paired) paired_.emplace(summary_.Results());
}

void TDispersionStudy::SetPaired(TFlightInputs inputs, std::string name) {
    setup_.paired = std::move(inputs);
    setup_.pairedName = std::move(name);
    paired_.emplace(summary_.Results());
}

TDispersionSummary TDispersionStudy::NewSummary() const {
    std::optional<std::size_t> azimuth;
    // When several variations vary the azimuth, the last one's index is kept.
    for (std::size_t k = 0; k < setup_.variations.size(); ++k)
        if (setup_.variations[k].input == &TFlightInputs::launchAzimuth) azimuth = k;
    TLandingZone zone(CloudKinds(setup_.nominal.twoStage, rows_.landing, rows_.ballistic),
                      setup_.field, setup_.nominal.launchAzimuth, azimuth);
    std::optional<TDispersionChecks> checks;
    if (setup_.rules) {
        std::vector<double TFlightInputs::*> varied;
        for (const TVariation& v : setup_.variations) varied.push_back(v.input);
        // The checklist is given the inputs that vary, as member pointers in the variations'
        // order.
        checks.emplace(*setup_.rules, setup_.nominal, std::move(varied));
    }
    return TDispersionSummary(setup_.variations.size(), setup_.nominal.twoStage, rows_,
                              setup_.exceed, std::move(zone), std::move(checks));
}

std::string TDispersionStudy::AddPart(const nlohmann::ordered_json& summaryState,
                                      std::uint64_t done, bool stoppedByUntil, bool resumed) {
    // The part is read into a summary of the study's own shape before the lock is taken, so an
    // unreadable state leaves the study unchanged.
    TDispersionSummary part = NewSummary();
    try {
        part.LoadState(summaryState);
    } catch (const std::exception& e) {
        return e.what();
    }
    if (part.Variants() != done) return "comptes incohérents";
    // A run stops on its rule only once the rule is met.
    if (stoppedByUntil && !UntilMet(part, setup_.until))
        return "arrêt sur --until alors que la règle n'est pas atteinte";
    std::lock_guard lock(mutex_);
    // Merge refuses a summary whose results, thresholds, zones or checklist differ, and the counts
    // stay untouched.
    if (!summary_.Merge(part)) return "résumé d'une autre forme";
    // Run then starts after the parts: with first 1000 and 300 done, it flies variants 1300
    // onward.
    before_ += done;
    // Only a resumed checkpoint hands its stop on; a shard that stopped on its rule does not stop
    // this part.
    if (resumed && stoppedByUntil) stoppedByRule_ = true;
    return {};
}

TDispersionPlan TDispersionStudy::Plan(unsigned threads) const {
    TDispersionPlan plan;
    plan.nominal = setup_.nominal;
    plan.variations = setup_.variations;
    plan.seed = setup_.seed;
    plan.threads = threads;
    plan.first = setup_.first;
    plan.count = setup_.end;
    plan.paired = setup_.paired;
    return plan;
}

void TDispersionStudy::Run(const TStudyRun& run) {
    if (run.samples && run.samplesHeader)
        run.samples(SamplesHeader(setup_.variations, summary_.Results(), &summary_.Zone()));
    TDispersionPlan plan = Plan(StudyThreads(run.threads));
    plan.first = setup_.first + before_;
    // count is the end index here; once stopped, an end equal to the start leaves nothing to fly,
    // because of the check before RunVariants.
    plan.count = stoppedByRule_ ? plan.first : setup_.end;
    const std::vector<TResultKind>& kinds = summary_.Results();

    TRunHooks hooks;
    // The summary and paired differences change only under the lock; the counter and the sample
    // row are handled outside it.
    hooks.consume = [&](const TVariantOutcome& o) {
        {
            std::lock_guard lock(mutex_);
            summary_.Add(o);
            if (paired_ && o.paired) paired_->Add(o.results, *o.paired);
        }
        ++flownNow_;
        if (run.samples) run.samples(SampleRow(o, kinds, &summary_.Zone()));
    };
    // The rule is judged on the summary after each chunk, and the returned flag tells the runner
    // to stop.
    hooks.stopAfterChunk = [&](std::uint64_t) {
        if (!setup_.until.empty()) {
            std::lock_guard lock(mutex_);
            if (UntilMet(summary_, setup_.until)) stoppedByRule_ = true;
        }
        if (run.afterChunk) run.afterChunk();
        return stoppedByRule_.load();
    };
    if (run.tick) hooks.tick = [&](std::uint64_t) { run.tick(); };
    hooks.interrupt = run.interrupt;
    if (plan.count > plan.first) RunVariants(plan, hooks);
    // A run counts as interrupted only when the flag is set, variants remain and the rule did not
    // stop it.
    interrupted_ = run.interrupt && run.interrupt->load() && Done() < Total() && !stoppedByRule_;
}

std::uint64_t TDispersionStudy::Done() const {
    return before_ + flownNow_.load();
}

bool TDispersionStudy::Interrupted() const {
    return interrupted_.load();
}

TStudyProgress TDispersionStudy::Progress(double secondsRunning) const {
    TStudyProgress p;
    p.done = Done();
    p.total = Total();
    const auto flown = static_cast<double>(flownNow_.load());
    // The rate counts only this run's flights, not earlier parts: 200 flown in 10 s gives 20 a
    // second.
    p.rate = secondsRunning > 0 ? flown / secondsRunning : 0.0;
    // The remaining count is clamped at zero; with 1000 to count, 500 done and 20 a second, 25 s
    // remain.
    p.secondsLeft = p.rate > 0 ? static_cast<double>(p.total - std::min(p.done, p.total)) / p.rate
                               : 0.0;
    return p;
}

TDispersionReport TDispersionStudy::Report() const {
    // Callers hold the lock: the report refers to the live summary and paired differences.
    return {summary_, setup_.seed, setup_.variations, nominal_, setup_.asked,
            stoppedByRule_.load(), interrupted_.load(), paired_ ? &*paired_ : nullptr,
            setup_.pairedName};
}

std::string TDispersionStudy::HumanText(const std::string& separator) const {
    std::lock_guard lock(mutex_);
    return HumanReport(Report(), separator);
}

std::string TDispersionStudy::JsonText() const {
    std::lock_guard lock(mutex_);
    return JsonReport(Report());
}

nlohmann::ordered_json TDispersionStudy::SummaryState() const {
    std::lock_guard lock(mutex_);
    return summary_.State();
}

TDispersionSummary TDispersionStudy::SummaryCopy() const {
    std::lock_guard lock(mutex_);
    return summary_;
}

std::vector<TCheckResult> TDispersionStudy::NominalChecks() const {
    if (!setup_.rules) return {};
    // No lock is taken: only the setup and nominal results are read, which are fixed after
    // construction.
    return RunChecks(*setup_.rules, setup_.nominal, nominal_, &setup_.field);
}

std::optional<TPairedDifferences> TDispersionStudy::PairedCopy() const {
    std::lock_guard lock(mutex_);
    return paired_;
}
