#pragma once
// The Vue de dessus: each stage's ground track seen from above, east across
// and north up on equal axes, with the pad and the landing points marked.

#include <vector>

#include "charts/chartlayout.h"
#include "results/flight.h"

// The pad at (0, 0), then each stage's landing point (east, north) from its
// landing event, named as the flight path names it ("Impact 2" for stage 2
// of a two-stage flight).
std::vector<TChartMarker> TopViewMarkers(const TFlight& flight);
