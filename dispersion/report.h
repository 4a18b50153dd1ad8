#pragma once
// What a dispersion reports, as text for people, as JSON, and as the rows of
// its samples file: the same bytes whichever front end flew it.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "dispersion/paired.h"
#include "dispersion/runner.h"
#include "dispersion/summary.h"
#include "dispersion/variation.h"

struct TDispersionReport {
    const TDispersionSummary& summary;
    std::uint64_t seed;
    const std::vector<TVariation>& variations;
    const TFlightResults& nominal;
    std::uint64_t asked;  // the variants asked for
    bool stoppedByRule;   // --until was met
    bool interrupted;     // stopped by the user
    // With a second design flown beside the nominal inputs: the
    // differences, and the design's name as reported.
    const TPairedDifferences* paired = nullptr;
    std::string pairedDesign{};
};

// The summary for people, numbers with `separator`; speeds in km/h.
std::string HumanReport(const TDispersionReport& report, const std::string& separator);
// The summary as indented JSON, SI units, with its final newline.
std::string JsonReport(const TDispersionReport& report);

// The paired differences' section of HumanReport, from its blank line on,
// and their JSON object ("paired" in JsonReport).
std::string PairedHumanText(const TPairedDifferences& paired, const std::string& design,
                            const std::string& separator);
nlohmann::ordered_json PairedJson(const TPairedDifferences& paired, const std::string& design);

// The samples file's header line and one variant's line, each with its
// newline: the drawn values, the status, the results and the reason.
// With a landing zone judged against a field, whether each cloud's landing
// is outside the field (1) or not (0) after the results.
std::string SamplesHeader(const std::vector<TVariation>& variations,
                          const std::vector<TResultKind>& kinds,
                          const TLandingZone* zone = nullptr);
std::string SampleRow(const TVariantOutcome& outcome, const std::vector<TResultKind>& kinds,
                      const TLandingZone* zone = nullptr);

// The inputs ranked by the size of their coefficient on one result, the
// largest first; ties keep the inputs' order.
std::vector<std::size_t> Ranked(const std::vector<double>& coefficients);

// A time left for people: "42 s", "7 min 1 s", "2 h 5 min".
std::string DurationText(double seconds);
