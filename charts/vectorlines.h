#pragma once
// The lines of a chart as paths, for a vector picture.

#include <QRect>
#include <span>
#include <vector>

#include "charts/keptlines.h"
#include "plot/axis.h"
#include "results/series.h"

class QPainter;

// Paints, clipped to `plot`, each kept flight's series as one path in its
// tint, then each current series as one path per colour, made of the
// segments that end in that colour.
void PaintVectorLines(QPainter& painter, const QRect& plot, const TAxisMap& xMap,
                      const TAxisMap& yMap, std::span<const TSeriesData* const> current,
                      const std::vector<TKeptLines>& kept);
