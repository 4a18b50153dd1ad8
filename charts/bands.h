#pragma once
// How sure the flight is, drawn beneath a chart's lines in a light tint: a
// band between two lines (on the altitude chart, the altitudes 5 % and 95 %
// of the flights stay under at each time), intervals along the ground
// line (where 5 % to 95 % of the flights land, and the 99 % around it) and
// shapes on a map seen from above (the field, where 95 % of the flights
// land).

#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "plot/axis.h"
#include "results/range.h"

class QPainter;

struct TChartBand {
    // The band's lower and upper edges at each x, x rising; empty: no band.
    std::vector<double> x, low, high;
    // Intervals of x on the ground (y = 0): the inner ones drawn thicker.
    struct TInterval {
        double from = 0.0, to = 0.0;
    };
    std::vector<TInterval> inner, outer;
    // Closed shapes in the chart's x and y, each of rings filled by the
    // even-odd rule (an outline and its holes), drawn in the order given.
    enum TShapeKind : std::uint8_t {
        skField,    // where the flights may land: a light green
        skKeepOut,  // where they may not, inside it: a light red
        skZone,     // where they land: the band's tint
        skCircle,   // a measured radius: a dashed line, no tint
    };
    struct TShapePoint {
        double x = 0.0, y = 0.0;
    };
    struct TShape {
        TShapeKind kind = skZone;
        std::vector<std::vector<TShapePoint>> rings;
    };
    std::vector<TShape> shapes;
    QString label;  // the legend entry

    bool Empty() const { return x.empty() && inner.empty() && outer.empty() && shapes.empty(); }
};

// The band's tint, and the inner intervals' deeper one.
inline const QColor kBandColour(110, 150, 215, 80);
inline const QColor kBandInnerColour(70, 110, 190, 140);

// The extent of the band and the intervals (the ground included); nothing for
// an empty band.
std::optional<TDataRange> BandRange(const TChartBand& band);

// Paints the band into `clip` through the maps, the intervals centred on the
// ground's row, their thickness scaled by `ratio` device pixels a pixel.
void PaintBand(QPainter& painter, const QRect& clip, const TAxisMap& x, const TAxisMap& y,
               const TChartBand& band, double ratio);
