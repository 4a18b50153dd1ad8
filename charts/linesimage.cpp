/*
 * Keeps one image of drawn lines, keyed on the generation, the device size and both ranges'
 * bounds; any change clears it and has the caller's draw fill its raw pixels.
 */
#include "charts/linesimage.h"

const QImage& TLinesImage::Image(std::uint64_t generation, QSize deviceSize,
                                 const TDataRange& range, const TDraw& draw) {
    const TKey key{generation, deviceSize, range.x.min, range.x.max, range.y.min, range.y.max};
    if (key == key_) return image_;

    if (image_.size() != deviceSize)
        image_ = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    const TPixelBuffer buffer{reinterpret_cast<std::uint32_t*>(image_.bits()), deviceSize.width(),
                              deviceSize.height(), image_.bytesPerLine() / 4};
    const TAxisMap xMap(range.x, 0.0, deviceSize.width() - 1.0);
    // Reversed so the range's minimum lands on the last row, as image rows run downwards.
    const TAxisMap yMap(range.y, deviceSize.height() - 1.0, 0.0);
    draw(buffer, xMap, yMap);
    key_ = key;
    return image_;
}
