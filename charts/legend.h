#pragma once
// The legend of the kept flights: each flight's tint and label in a row of a
// box in a corner of the plot, the corner the lines cross least.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "charts/chartlayout.h"
#include "charts/keptlines.h"

class QPainter;

// An entry of the legend: a line's tint and label, or a tinted area's.
struct TLegendEntry {
    QColor tint;
    QString label;
    bool area = false;  // a filled square rather than a short line
    bool operator==(const TLegendEntry&) const = default;
};

// The kept flights' entries, in order.
std::vector<TLegendEntry> LegendEntries(const std::vector<TKeptLines>& kept);
// The entries' labels, in order.
QStringList LegendLabels(const std::vector<TLegendEntry>& entries);

// The corner of the legend (see LegendRows) whose box covers the fewest line
// pixels of the images, which cover `area` in device pixels at `ratio` device
// pixels a pixel; `current` when there is no legend.
int EmptiestCorner(const TChartLayout& layout, const QStringList& labels, const TTextMeasure& text,
                   const QRect& area, double ratio, std::initializer_list<const QImage*> images,
                   int current);

class TLegend {
  public:
    // Paints `entries` into `rows` with `font`: as text and shapes for a
    // vector picture, otherwise from a picture kept until the entries (their
    // `generation`), the box's size or the resolution change.
    void Paint(QPainter& painter, const std::vector<QRect>& rows,
               const std::vector<TLegendEntry>& entries, const QFont& font, bool vector,
               std::uint64_t generation);

  private:
    struct TKey {
        std::uint64_t generation = ~std::uint64_t{0};
        QSize size;
        qreal ratio = 0;
        bool operator==(const TKey&) const = default;
    };
    TKey key_;
    QImage image_;
};
