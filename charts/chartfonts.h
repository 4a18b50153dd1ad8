#pragma once
// The fonts of a chart, derived from the widget's, and their measures for
// the layout.

#include <QFont>

#include "charts/chartlayout.h"

// The title's font: the chart's, bold.
QFont TitleFont(QFont font);
// The font of the marks and the legend: five sixths of the chart's.
QFont SmallFont(QFont font);
// The measures of a font for LayOutChart and the legend and mark layouts.
TTextMeasure MeasureOf(const QFont& font);
