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

    // As LineTo for each of a sequence of points in the current point's
    // column and one colour, given the lowest and highest row among them and
    // the row of the last one.
    void ColumnRun(TPlotColour colour, std::int64_t low, std::int64_t high, std::int64_t last) {
        if (runOpen_ && colour == runColour_) {
            runMin_ = std::min(runMin_, low);
            runMax_ = std::max(runMax_, high);
        } else {
            Flush();
            runOpen_ = true;
            runColour_ = colour;
            runMin_ = std::min(at_.y, low);
            runMax_ = std::max(at_.y, high);
        }
        at_.y = last;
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

// Where the points of one pixel column are many, the summary of the series
// answers for them: the rows they reach, colour run by colour run, are those
// of the lowest and highest y of the run, as the map to rows keeps the order
// of values (or reverses it) and rounding keeps it too.
class TColumnSkipper {
  public:
    TColumnSkipper(std::span<const TSeriesPoint> points, std::size_t offset,
                   const TSeriesSummary& summary, std::span<const TSeriesPoint> all,
                   const TAxisMap& xMap, const TAxisMap& yMap, const TGuardBox& box,
                   const TPlotColour* tint)
        : points_(points),
          offset_(offset),
          summary_(summary),
          all_(all),
          xMap_(xMap),
          yMap_(yMap),
          box_(box),
          tint_(tint) {}

    // Point k, in the box, has just been drawn and is the line's current
    // point. Draws the points after it that fall in its column, when they
    // are more than one and all lie in the box, and returns the index of the
    // last point drawn (k when none).
    std::size_t Skip(TLineDrawer& line, std::size_t k, double x) {
        if (k < skipFrom_) return k;
        const std::int64_t column = Nearest(x);
        const auto inColumn = [&](double value) {
            const double px = xMap_.ToPixel(value);
            return px >= box_.x0 && px <= box_.x1 && Nearest(px) == column;
        };
        const std::size_t n = points_.size();
        if (k + 2 >= n || !inColumn(points_[k + 2].x)) return k;
        // The points of one column follow each other. The last block of the
        // summary that starts in the column is found in its small array of
        // first x, by doubling steps then halving; the column ends in that
        // block.
        const auto blockX = summary_.BlockX();
        const std::size_t blocks = (offset_ + n - 1) / TSeriesSummary::kBlock + 1;
        // Neighbouring columns hold about as many points: the search starts
        // where the last column's length would end this one.
        const std::size_t first = (offset_ + k + 2) / TSeriesSummary::kBlock;
        std::size_t in = first, out = blocks, step = 1;
        const std::size_t guess = std::min(first + blocksPerColumn_, blocks - 1);
        if (guess > in && !inColumn(blockX[guess])) {
            // Back from the guess by doubling steps to a block in the column.
            out = guess;
            while (out - in > step && !inColumn(blockX[out - step])) {
                out -= step;
                step *= 2;
            }
            if (out - in > step) in = out - step;
        } else {
            in = std::max(in, guess);
            while (in + step < blocks && inColumn(blockX[in + step])) {
                in += step;
                step *= 2;
            }
            out = std::min(in + step, blocks);
        }
        while (out - in > 1) {
            const std::size_t mid = in + (out - in) / 2;
            (inColumn(blockX[mid]) ? in : out) = mid;
        }
        blocksPerColumn_ = std::max<std::size_t>(in - first, 1);
        std::size_t end = std::max(
            k + 3, in * TSeriesSummary::kBlock - std::min(offset_, in * TSeriesSummary::kBlock));
        while (end < n && inColumn(points_[end].x)) ++end;
        // Points (k, end) lie in the column.
        skipFrom_ = end;  // a column is tried once
        const auto rows = summary_.YRange(all_, offset_ + k + 1, offset_ + end);
        const double top = yMap_.ToPixel(rows.min), bottom = yMap_.ToPixel(rows.max);
        if (!(top >= box_.y0 && top <= box_.y1 && bottom >= box_.y0 && bottom <= box_.y1)) {
            return k;
        }
        if (tint_ != nullptr) {
            // One colour for the whole line: the column's segments, all
            // vertical and one after another, cover the span of its rows.
            const std::int64_t a = Nearest(top), b = Nearest(bottom);
            line.ColumnRun(*tint_, std::min(a, b), std::max(a, b),
                           Nearest(yMap_.ToPixel(points_[end - 1].y)));
            return end - 1;
        }
        for (std::size_t from = k + 1; from < end;) {
            const std::size_t to =
                summary_.NextColourChange(offset_ + from, offset_ + end) - offset_;
            const auto run = from == k + 1 && to == end
                                 ? rows
                                 : summary_.YRange(all_, offset_ + from, offset_ + to);
            const std::int64_t a = Nearest(yMap_.ToPixel(run.min));
            const std::int64_t b = Nearest(yMap_.ToPixel(run.max));
            line.ColumnRun(PointColour(points_[from].kind), std::min(a, b), std::max(a, b),
                           Nearest(yMap_.ToPixel(points_[to - 1].y)));
            from = to;
        }
        return end - 1;
    }

  private:
    std::span<const TSeriesPoint> points_;
    std::size_t offset_;  // of points_ in all_
    const TSeriesSummary& summary_;
    std::span<const TSeriesPoint> all_;
    const TAxisMap& xMap_;
    const TAxisMap& yMap_;
    TGuardBox box_;
    const TPlotColour* tint_;  // every segment in this colour, when given
    std::size_t skipFrom_ = 0;
    std::size_t blocksPerColumn_ = 1;
};

std::size_t DrawPoints(const TPixelBuffer& buffer, std::span<const TSeriesPoint> points,
                       const TAxisMap& xMap, const TAxisMap& yMap, bool joinColumns,
                       TColumnSkipper* skipper, const TPlotColour* tint) {
    TLineDrawer line(buffer, joinColumns);
    const TGuardBox box{-kGuard, buffer.width - 1 + kGuard, -kGuard, buffer.height - 1 + kGuard};
    double prevX = 0.0, prevY = 0.0;
    bool havePrev = false;
    bool prevInBox = false;  // and then the line's current point
    for (std::size_t k = 0; k < points.size(); ++k) {
        const TSeriesPoint& p = points[k];
        const TPlotColour colour = tint != nullptr ? *tint : PointColour(p.kind);
        const double x = xMap.ToPixel(p.x);
        const double y = yMap.ToPixel(p.y);
        const bool inBox = box.Holds(x, y);
        if (inBox && prevInBox) {
            line.LineTo({Nearest(x), Nearest(y)}, colour);
        } else if (havePrev) {
            double t0 = 0.0, t1 = 1.0;
            if (ClipToBox(box, prevX, prevY, x, y, t0, t1)) {
                const double dx = x - prevX, dy = y - prevY;
                if (!(prevInBox && t0 == 0.0)) {
                    line.MoveTo({Nearest(prevX + t0 * dx), Nearest(prevY + t0 * dy)});
                }
                if (inBox) {
                    line.LineTo({Nearest(x), Nearest(y)}, colour);
                } else {
                    line.LineTo({Nearest(prevX + t1 * dx), Nearest(prevY + t1 * dy)}, colour);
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
        if (skipper != nullptr && inBox) {
            const std::size_t last = skipper->Skip(line, k, x);
            if (last != k) {
                k = last;
                prevX = xMap.ToPixel(points[k].x);
                prevY = yMap.ToPixel(points[k].y);
            }
        }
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
    return DrawPoints(buffer, visible, xMap, yMap, mode == smJoinColumns, nullptr, nullptr);
}

namespace {

std::size_t DrawSummarised(const TPixelBuffer& buffer, const TSeriesData& series,
                           const TAxisMap& xMap, const TAxisMap& yMap, const TPlotColour* tint) {
    if (buffer.width <= 0 || buffer.height <= 0 || series.Count() < 2) return 0;
    // A path kept in flight order goes back and forth in x: it is drawn
    // point after point, the runs inside one column joined.
    if (series.InFlightOrder())
        return DrawPoints(buffer, series.Points(), xMap, yMap, true, nullptr, tint);
    const TSeriesSummary& summary = series.Summary();
    const auto points = series.Points();
    const auto visible = VisiblePoints(points, xMap, buffer.width);
    const TGuardBox box{-kGuard, buffer.width - 1 + kGuard, -kGuard, buffer.height - 1 + kGuard};
    TColumnSkipper skipper(visible, static_cast<std::size_t>(visible.data() - points.data()),
                           summary, points, xMap, yMap, box, tint);
    return DrawPoints(buffer, visible, xMap, yMap, true, &skipper, tint);
}

}  // namespace

std::size_t DrawLineSeries(const TPixelBuffer& buffer, const TSeriesData& series,
                           const TAxisMap& xMap, const TAxisMap& yMap, TSegmentMode mode) {
    if (mode != smJoinColumns && series.InFlightOrder())
        return DrawPoints(buffer, series.Points(), xMap, yMap, false, nullptr, nullptr);
    if (mode != smJoinColumns) return DrawLineSeries(buffer, series.Points(), xMap, yMap, mode);
    return DrawSummarised(buffer, series, xMap, yMap, nullptr);
}

std::size_t DrawLineSeries(const TPixelBuffer& buffer, const TSeriesData& series,
                           const TAxisMap& xMap, const TAxisMap& yMap, TPlotColour tint) {
    return DrawSummarised(buffer, series, xMap, yMap, &tint);
}
