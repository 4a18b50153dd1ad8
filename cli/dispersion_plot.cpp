#include "cli/dispersion_plot.h"

bool SaveDispersionPlot(const std::string&, const TDispersionSummary&) {
    return false;
}
