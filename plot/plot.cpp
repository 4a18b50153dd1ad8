#include "plot/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Floor of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

void FillColumn(const TPixelBuffer& buffer, std::int64_t x, std::int64_t y0, std::int64_t y1,
                std::uint32_t colour) {
    if (x < 0 || x >= buffer.width) return;
    const std::int64_t from = std::max<std::int64_t>(y0, 0);
    const std::int64_t to = std::min<std::int64_t>(y1, buffer.height - 1);
    if (from > to) return;
    std::uint32_t* pixel = buffer.bits + from * buffer.stride + x;
    for (std::int64_t y = from; y <= to; ++y, pixel += buffer.stride) *pixel = colour;
}

// Pixel positions are kept within this distance of the buffer, so that they
// fit the integer arithmetic of DrawSegment with room to spare; a segment
// reaching further is cut at this border first. Cutting moves its visible
// part by less than a millionth of a pixel per pixel.
constexpr double kGuard = 4194304.0;  // 2^22

struct TGuardBox {
    double x0, x1, y0, y1;

    bool Holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Cuts the segment p + t (q - p), t in [0, 1], to the box (Liang and
// Barsky): false when no part of it lies inside, else the part's ends t0, t1.
bool ClipToBox(const TGuardBox& box, double px, double py, double qx, double qy, double& t0,
               double& t1) {
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(qx) || !std::isfinite(qy)) {
        return false;
    }
    const double dx = qx - px;
    const double dy = qy - py;
    t0 = 0.0;
    t1 = 1.0;
    // Each side: the line enters where p + t d crosses it going inwards.
    const double towards[4] = {-dx, dx, -dy, dy};
    const double room[4] = {px - box.x0, box.x1 - px, py - box.y0, box.y1 - py};
    for (int side = 0; side < 4; ++side) {
        if (towards[side] == 0.0) {
            if (room[side] < 0.0) return false;
            continue;
        }
        const double t = room[side] / towards[side];
        if (towards[side] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    return t0 <= t1;
}

std::int64_t Nearest(double pixel) {
    return std::lrint(pixel);
}

// The line as a sequence of pixel points, drawn as it comes.
//
// In smJoinColumns, a run of segments that stay in one pixel column and
// share one colour is held back and drawn, when the run ends, as the span
// from its lowest to its highest point. Those segments are vertical, and
// consecutive, so together they set exactly the pixels of that span; and as
// the span is drawn before anything that follows the run, every pixel ends
// in the colour of the last segment that covers it, as when every segment is
// drawn on its own.
class TLineDrawer {
  public:
    TLineDrawer(const TPixelBuffer& buffer, bool joinColumns)
        : buffer_(buffer), joinColumns_(joinColumns) {}

    // Starts a new piece of line at p, not joined to what came before.
    void MoveTo(TPixel p) {
        Flush();
        at_ = p;
    }

    // A segment from the current point to p, in the colour of p.
    void LineTo(TPixel p, TPlotColour colour) {
        if (joinColumns_ && p.x == at_.x) {
            if (runOpen_ && colour == runColour_) {
                runMin_ = std::min(runMin_, p.y);
                runMax_ = std::max(runMax_, p.y);
            } else {
                Flush();
                runOpen_ = true;
                runColour_ = colour;
                runMin_ = std::min(at_.y, p.y);
                runMax_ = std::max(at_.y, p.y);
            }
            at_.y = p.y;
            return;
        }
        Flush();
        DrawSegment(buffer_, at_, p, PixelColour(colour));
        ++drawn_;
        at_ = p;
    }

    void Flush() {
        if (!runOpen_) return;
        FillColumn(buffer_, at_.x, runMin_, runMax_, PixelColour(runColour_));
        ++drawn_;
        runOpen_ = false;
    }

    std::size_t Drawn() const { return drawn_; }

  private:
    TPixelBuffer buffer_;
    bool joinColumns_;
    TPixel at_{0, 0};
    bool runOpen_ = false;
    TPlotColour runColour_ = clRed;
    std::int64_t runMin_ = 0;
    std::int64_t runMax_ = 0;
    std::size_t drawn_ = 0;
};

// The points whose segments can reach the buffer: those whose x falls on a
// column of it, and one more on either side for the segments that come in
// across its left or right edge. Points further out lie, with their
// segments, wholly beyond a column outside the buffer.
std::span<const TSeriesPoint> VisiblePoints(std::span<const TSeriesPoint> points,
                                            const TAxisMap& xMap, int width) {
    if (!(xMap.Scale() > 0.0) || !std::isfinite(xMap.Scale())) return points;
    const double low = xMap.ToValue(-1.5);
    const double high = xMap.ToValue(width + 0.5);
    auto first = std::lower_bound(points.begin(), points.end(), low,
                                  [](const TSeriesPoint& p, double x) { return p.x < x; });
    auto last = std::upper_bound(first, points.end(), high,
                                 [](double x, const TSeriesPoint& p) { return x < p.x; });
    if (first != points.begin()) --first;
    if (last != points.end()) ++last;
    return {first, last};
}

std::size_t DrawPoints(const TPixelBuffer& buffer, std::span<const TSeriesPoint> points,
                       const TAxisMap& xMap, const TAxisMap& yMap, bool joinColumns) {
    TLineDrawer line(buffer, joinColumns);
    const TGuardBox box{-kGuard, buffer.width - 1 + kGuard, -kGuard, buffer.height - 1 + kGuard};
    double prevX = 0.0, prevY = 0.0;
    bool havePrev = false;
    bool prevInBox = false;  // and then the line's current point
    for (const TSeriesPoint& p : points) {
        const double x = xMap.ToPixel(p.x);
        const double y = yMap.ToPixel(p.y);
        const bool inBox = box.Holds(x, y);
        if (inBox && prevInBox) {
            line.LineTo({Nearest(x), Nearest(y)}, p.colour);
        } else if (havePrev) {
            double t0 = 0.0, t1 = 1.0;
            if (ClipToBox(box, prevX, prevY, x, y, t0, t1)) {
                const double dx = x - prevX, dy = y - prevY;
                if (!(prevInBox && t0 == 0.0)) {
                    line.MoveTo({Nearest(prevX + t0 * dx), Nearest(prevY + t0 * dy)});
                }
                if (inBox) {
                    line.LineTo({Nearest(x), Nearest(y)}, p.colour);
                } else {
                    line.LineTo({Nearest(prevX + t1 * dx), Nearest(prevY + t1 * dy)}, p.colour);
                }
            } else if (inBox) {
                line.MoveTo({Nearest(x), Nearest(y)});
            }
        } else if (inBox) {
            line.MoveTo({Nearest(x), Nearest(y)});
        }
        prevX = x;
        prevY = y;
        prevInBox = inBox;
        havePrev = true;
    }
    line.Flush();
    return line.Drawn();
}

}  // namespace

void DrawSegment(const TPixelBuffer& buffer, TPixel a, TPixel b, std::uint32_t colour) {
    std::int64_t dx = b.x - a.x;
    std::int64_t dy = b.y - a.y;
    const auto set = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < buffer.width && y >= 0 && y < buffer.height) {
            buffer.bits[y * buffer.stride + x] = colour;
        }
    };
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx < 0) {
            std::swap(a, b);
            dx = -dx;
            dy = -dy;
        }
        if (dx == 0) {
            set(a.x, a.y);
            return;
        }
        // y at column x is a.y + dy (x - a.x) / dx, rounded half up.
        const std::int64_t from = std::max<std::int64_t>(a.x, 0);
        const std::int64_t to = std::min<std::int64_t>(b.x, buffer.width - 1);
        for (std::int64_t x = from; x <= to; ++x) {
            set(x, a.y + FloorDiv(2 * (x - a.x) * dy + dx, 2 * dx));
        }
    } else {
        if (dy < 0) {
            std::swap(a, b);
            dx = -dx;
            dy = -dy;
        }
        const std::int64_t from = std::max<std::int64_t>(a.y, 0);
        const std::int64_t to = std::min<std::int64_t>(b.y, buffer.height - 1);
        for (std::int64_t y = from; y <= to; ++y) {
            set(a.x + FloorDiv(2 * (y - a.y) * dx + dy, 2 * dy), y);
        }
    }
}

std::size_t DrawLineSeries(const TPixelBuffer& buffer, std::span<const TSeriesPoint> points,
                           const TAxisMap& xMap, const TAxisMap& yMap, TSegmentMode mode) {
    if (buffer.width <= 0 || buffer.height <= 0 || points.size() < 2) return 0;
    const auto visible = VisiblePoints(points, xMap, buffer.width);
    return DrawPoints(buffer, visible, xMap, yMap, mode == smJoinColumns);
}
