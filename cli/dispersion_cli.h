#pragma once
// volute-sim --dispersion: many variants of one flight, their statistics,
// their sensitivity to each varied input.

#include <ostream>
#include <string>

#include "cli/options.h"
#include "dispersion/report.h"

// Runs the dispersion and writes its summary to `out`, messages to `err` (and the
// samples and the picture when asked). Returns the exit code: 0, 1 when the
// nominal inputs are refused or a file cannot be written, 128 plus the
// signal's number when Ctrl+C, SIGTERM or SIGHUP stopped it (its summary is
// written all the same).
int RunDispersion(const TSimOptions& options, const TScaleOptions& scale, std::ostream& out,
                  std::ostream& err);

