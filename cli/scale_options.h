#pragma once
// The options of volute-sim's many-flight modes: --batch and --dispersion
// with what goes with them. They are taken out of the command line before
// the options of a single run are read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "dispersion/summary.h"
#include "dispersion/variation.h"

struct TScaleOptions {
    bool batch = false;
    std::optional<std::uint64_t> dispersion;  // the number of variants
    unsigned threads = 0;                     // 0: every core
    std::uint64_t seed = 1;
    std::vector<std::string> varyTexts;
    std::vector<TVariation> variations;
    std::vector<std::string> untilTexts;
    std::vector<TUntil> until;
    std::optional<std::string> samplesPath;
    std::optional<std::string> plotPath;

    // The threads to use: the option's count, else one per core.
    unsigned Threads() const;
};

// Removes the many-flight options from `args` and returns them; what is left
// is a single run's command line. Throws TUsageError.
TScaleOptions ExtractScaleOptions(std::vector<std::string>& args);

// Reads the --vary and --until texts now that the decimal separator and the
// mode are known, and refuses combinations that make no sense. Throws
// TUsageError.
void ResolveScaleOptions(TScaleOptions& scale, const TSimOptions& options);

// The lines of --help about these options.
std::string ScaleUsage();
