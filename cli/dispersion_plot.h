#pragma once
// The picture of a dispersion: the histograms of the apogee and the range.

#include <string>

#include "dispersion/summary.h"

// Draws the picture offscreen into `path` (.png or .svg), through a
// temporary file renamed into place; the tick labels' numbers use
// `decimalSeparator`. False when it cannot be written.
bool SaveDispersionPlot(const std::string& path, const TDispersionSummary& summary,
                        const std::string& decimalSeparator);
