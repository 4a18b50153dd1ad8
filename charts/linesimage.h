#pragma once
// A picture of lines kept from one paint to the next: drawn afresh only when
// the data, the ranges or the size in device pixels changed.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>

#include "plot/axis.h"
#include "plot/plot.h"
#include "results/series.h"

class TLinesImage {
  public:
    // Draws the lines into the pixels with the maps of the ranges onto them.
    using TDraw =
        std::function<void(const TPixelBuffer& pixels, const TAxisMap& xMap, const TAxisMap& yMap)>;

    // The picture of `range` at `deviceSize` device pixels, the lowest values
    // on the centres of the first column and the last row; `generation`
    // changes whenever the data do.
    const QImage& Image(std::uint64_t generation, QSize deviceSize, const TDataRange& range,
                        const TDraw& draw);
    // The picture of the last call.
    const QImage& Image() const { return image_; }

  private:
    struct TKey {
        std::uint64_t generation = ~std::uint64_t{0};
        QSize size;
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        bool operator==(const TKey&) const = default;
    };
    TKey key_;
    QImage image_;
};
