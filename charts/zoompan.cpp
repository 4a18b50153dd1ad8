#include "charts/zoompan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

int Longest(QPoint move) {
    return std::max(std::abs(move.x()), std::abs(move.y()));
}

}  // namespace

// Past what the doubles tell apart, the range keeps some steps of the
// doubles to each pixel and a finite number of pixels to each unit.
TRange Zoomable(TRange range, int pixels) {
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kStepsPerPixel = 64.0;
    constexpr double kLeastPerPixel = 1e-290;
    const double magnitude = std::max(std::fabs(range.min), std::fabs(range.max));
    const double ulp = magnitude - std::nextafter(magnitude, 0.0);
    const double least = std::max(kStepsPerPixel * ulp, kLeastPerPixel) * std::max(pixels, 1);
    if (range.max - range.min >= least) return range;
    const double half = least / 2;
    const double middle = std::clamp(range.min / 2 + range.max / 2, -kMax + half, kMax - half);
    return {middle - half, middle + half};
}

void TZoomPan::Press(Qt::MouseButton button, QPoint at, const std::optional<TDataRange>& visible) {
    if (drag_ != dgNone) return;
    if (button == Qt::LeftButton) {
        drag_ = dgZoom;
    } else if (button == Qt::RightButton && !visible) {
        drag_ = dgMenu;  // nothing to pan: the click is for the menu alone
    } else if (button == Qt::RightButton) {
        drag_ = dgPan;
        panFrom_ = *visible;
        zoomBeforePan_ = zoom_;
    } else {
        return;
    }
    from_ = to_ = at;
}

bool TZoomPan::PanTo(QPoint at, const QRect& plot) {
    to_ = at;
    return Pan(at, plot);
}

bool TZoomPan::ReleaseLeft(QPoint at, const TChartLayout& layout) {
    if (drag_ != dgZoom) return false;
    drag_ = dgNone;
    EndZoom(at, layout);
    return true;
}

TZoomPan::TRightRelease TZoomPan::ReleaseRight(QPoint at, const QRect& plot) {
    if (drag_ != dgPan && drag_ != dgMenu) return {};
    const bool click = Longest(at - from_) < kMinDrag && Longest(to_ - from_) < kMinDrag;
    TRightRelease released;
    if (drag_ == dgPan && !click) released.repaint = Pan(at, plot);
    if (drag_ == dgPan && click) {
        zoom_ = zoomBeforePan_;
        released.repaint = true;
    }
    drag_ = dgNone;
    released.menu = click;
    return released;
}

// A rectangle dragged towards the lower right becomes the new ranges; a drag
// the other way brings back axes that follow the data.
void TZoomPan::EndZoom(QPoint to, const TChartLayout& layout) {
    const QPoint move = to - from_;
    if (Longest(move) < kMinDrag) return;
    if (move.x() <= 0 || move.y() <= 0) {
        zoom_.reset();
        return;
    }
    if (!layout.range) return;
    const QRect area = QRect(from_, to).intersected(layout.plot);
    if (area.width() < 2 || area.height() < 2) return;
    const TDataRange zoomed{{layout.xMap.ToValue(area.left()), layout.xMap.ToValue(area.right())},
                            {layout.yMap.ToValue(area.bottom()), layout.yMap.ToValue(area.top())}};
    if (!(zoomed.x.max > zoomed.x.min) || !(zoomed.y.max > zoomed.y.min)) return;
    zoom_ = TDataRange{Zoomable(zoomed.x, layout.plot.width()),
                       Zoomable(zoomed.y, layout.plot.height())};
}

// The data follow the mouse: the ranges move against it by what the pixels
// it travelled are worth.
bool TZoomPan::Pan(QPoint to, const QRect& plot) {
    const QPoint move = to - from_;
    if (plot.width() < 2 || plot.height() < 2) return false;
    if (move.isNull() && !zoom_) return false;
    const double xPerPixel = (panFrom_.x.max - panFrom_.x.min) / (plot.width() - 1);
    const double yPerPixel = (panFrom_.y.max - panFrom_.y.min) / (plot.height() - 1);
    const double dx = -move.x() * xPerPixel;
    const double dy = move.y() * yPerPixel;
    // An axis that would leave the numbers a double holds stays where it is.
    const TDataRange current = zoom_ ? *zoom_ : panFrom_;
    const auto moved = [](TRange from, double by, TRange stay) {
        const TRange to{from.min + by, from.max + by};
        const bool mappable = std::isfinite(to.min) && std::isfinite(to.max) &&
                              std::isfinite(to.max - to.min) && to.max > to.min;
        return mappable ? to : stay;
    };
    zoom_ = TDataRange{moved(panFrom_.x, dx, current.x), moved(panFrom_.y, dy, current.y)};
    return true;
}
