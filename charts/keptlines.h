#pragma once
// A kept flight as a chart shows it.

#include <QColor>
#include <QString>
#include <memory>
#include <vector>

#include "results/series.h"

// A kept flight's lines, drawn beneath the current ones, all in one tint,
// and its entry in the legend.
struct TKeptLines {
    std::vector<std::shared_ptr<const TSeriesData>> series;
    QColor tint;
    QString label;    // the legend entry
    QString details;  // the entry's tooltip: the flight's results
};
