#pragma once
// volute-sim --dispersion: many variants of one flight, their statistics,
// their sensitivity to each varied input.

#include <ostream>
#include <string>

#include "cli/dispersion_state.h"
#include "cli/options.h"
#include "dispersion/report.h"

// Runs the dispersion and writes its summary to `out`, messages to `err` (and the
// samples and the picture when asked); with --shard, the shard's state
// instead of the summary; with --checkpoint, from where the checkpoint
// stopped. With `merged`, the states of every shard of the study (checked by
// ReadShards), nothing is flown: their sum is summed up. Returns the exit
// code: 0, 1 when the nominal inputs are refused or a file cannot be
// written, 2 for a checkpoint of another study or a state that does not
// read, 128 plus the signal's number when Ctrl+C, SIGTERM or SIGHUP stopped
// it (its summary is written all the same). With `paired` (--paired: the
// second design's texts, check boxes, wind profile and motors, as a run's
// options), each variant is flown on it too and the differences are
// reported; its nominal inputs refused give 1, a design of the other stage
// count or without the wind profile the variations need gives 2.
int RunDispersion(const TSimOptions& options, const TScaleOptions& scale, std::ostream& out,
                  std::ostream& err, const std::vector<TDispersionState>* merged = nullptr,
                  const TSimOptions* paired = nullptr);

