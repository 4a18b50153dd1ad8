#pragma once
// The pictures of a dispersion, as the Dispersion window draws them.

#include <span>
#include <string>

#include "dispersion/summary.h"
#include "dispersion/variation.h"

// Draws the picture offscreen into `path` (.png or .svg), through a
// temporary file renamed into place; the tick labels' numbers use
// `decimalSeparator`. False when it cannot be written.
bool SaveDispersionPlot(const std::string& path, const TDispersionSummary& summary,
                        std::span<const TVariation> variations,
                        const std::string& decimalSeparator);

// The same for the picture of where the flights land (--zone-plot).
bool SaveLandingZonePlot(const std::string& path, const TDispersionSummary& summary,
                         const std::string& decimalSeparator);
