#pragma once
// The frame of a chart around its lines: the title, the left axis title,
// the tick labels, the grid, the ticks and the axes.

#include <QRect>
#include <functional>

#include "charts/chartlayout.h"

class QFont;
class QPainter;

// The title, and, when the plot area has room, the left axis title and the
// tick labels, in `font` (the title in bold).
void PaintFrameTexts(QPainter& painter, const TChartLayout& layout, const TChartTexts& texts,
                     const QFont& font);

// Draws the lines into `area`, the device pixels inside the axes, the
// painter working in device pixels at `ratio` device pixels a pixel.
using TPaintLines = std::function<void(QPainter& painter, const QRect& area, double ratio)>;

// The grid, then the lines, then the ticks and the axes, in whole device
// pixels: the plot's edges on the device pixels nearest to the chart's,
// the axes one device pixel wide on the column left of the lines' area and
// the row below it.
void PaintGridAndAxes(QPainter& painter, const TChartLayout& layout, const TPaintLines& paintLines);
