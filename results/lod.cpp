#include "results/lod.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using TYRange = TSeriesSummary::TYRange;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A y range being gathered: a NaN anywhere makes the whole range NaN, so
// that whoever draws from it takes the points one by one.
struct TGather {
    double min = kInf;
    double max = -kInf;
    bool nan = false;

    void Add(double y) {
        if (std::isnan(y)) nan = true;
        min = y < min ? y : min;
        max = y > max ? y : max;
    }
    void Add(const TYRange& r) {
        if (std::isnan(r.min)) nan = true;
        min = r.min < min ? r.min : min;
        max = r.max > max ? r.max : max;
    }
    TYRange Range() const { return nan ? TYRange{kNaN, kNaN} : TYRange{min, max}; }
};

}  // namespace

void TSeriesSummary::Reset() {
    // The summary of a large series is let go of, that of a small one kept
    // for the next.
    if (Bytes() > 1024 * 1024) {
        levels_ = {};
        colourChanges_ = {};
        blockX_ = {};
    }
    for (auto& level : levels_) level.clear();
    colourChanges_.clear();
    blockX_.clear();
    covered_ = 0;
}

void TSeriesSummary::Truncate(std::size_t n) {
    if (n >= covered_) return;
    if (n == 0) {
        Reset();
        return;
    }
    colourChanges_.erase(std::lower_bound(colourChanges_.begin(), colourChanges_.end(), n),
                         colourChanges_.end());
    blockX_.resize(std::min(blockX_.size(), (n + kBlock - 1) / kBlock));
    std::size_t whole = n / kBlock;
    for (auto& level : levels_) {
        level.resize(std::min(level.size(), whole));
        whole /= 2;
    }
    covered_ = n;
}

void TSeriesSummary::Extend(std::span<const TSeriesPoint> points) {
    const std::size_t n = points.size();
    if (n <= covered_) return;
    // Room for all the blocks at once: a summary built after a run is
    // allocated once, not grown by copies.
    const auto makeRoom = [](auto& array, std::size_t size) {
        if (array.capacity() < size) array.reserve(std::max(size, 2 * array.capacity()));
    };
    makeRoom(blockX_, (n + kBlock - 1) / kBlock);
    if (levels_.empty()) levels_.emplace_back();
    makeRoom(levels_[0], n / kBlock);
    makeRoom(levels_, 64);
    for (std::size_t l = 1, size = n / kBlock / 2; size > 0; ++l, size /= 2) {
        if (l == levels_.size()) levels_.emplace_back();
        makeRoom(levels_[l], size);
    }
    // One pass over the new points, block by block: colours, first x, y range.
    for (std::size_t b = levels_[0].size(); b * kBlock < n; ++b) {
        const std::size_t first = b * kBlock, last = std::min(first + kBlock, n);
        for (std::size_t i = std::max<std::size_t>(std::max(first, covered_), 1); i < last; ++i) {
            if (PointColour(points[i].kind) != PointColour(points[i - 1].kind))
                colourChanges_.push_back(i);
        }
        if (b == blockX_.size()) blockX_.push_back(points[first].x);
        if (last - first < kBlock) break;  // the last block, not whole yet
        TGather g;
        for (std::size_t i = first; i < last; ++i) g.Add(points[i].y);
        levels_[0].push_back(g.Range());
        // Each pair completed on a level makes one entry on the next.
        for (std::size_t l = 0; levels_[l].size() % 2 == 0; ++l) {
            if (l + 1 == levels_.size()) levels_.emplace_back();
            const std::size_t top = levels_[l].size() - 1;
            TGather pair;
            pair.Add(levels_[l][top - 1]);
            pair.Add(levels_[l][top]);
            levels_[l + 1].push_back(pair.Range());
        }
    }
    covered_ = n;
}

TYRange TSeriesSummary::YRange(std::span<const TSeriesPoint> points, std::size_t from,
                               std::size_t to) const {
    TGather g;
    // The whole blocks in between from the levels, the ends point by point.
    std::size_t lo = (from + kBlock - 1) / kBlock;
    std::size_t hi = to / kBlock;
    if (lo >= hi) {
        for (std::size_t i = from; i < to; ++i) g.Add(points[i].y);
        return g.Range();
    }
    for (std::size_t i = from; i < lo * kBlock; ++i) g.Add(points[i].y);
    for (std::size_t i = hi * kBlock; i < to; ++i) g.Add(points[i].y);
    for (std::size_t l = 0; lo < hi; ++l) {
        if (lo % 2 == 1) g.Add(levels_[l][lo++]);
        if (hi % 2 == 1) g.Add(levels_[l][--hi]);
        lo /= 2;
        hi /= 2;
    }
    return g.Range();
}

std::size_t TSeriesSummary::NextColourChange(std::size_t from, std::size_t to) const {
    const auto next = std::upper_bound(colourChanges_.begin(), colourChanges_.end(), from);
    return next != colourChanges_.end() && *next < to ? *next : to;
}

std::size_t TSeriesSummary::Bytes() const {
    std::size_t bytes =
        colourChanges_.capacity() * sizeof(std::size_t) + blockX_.capacity() * sizeof(double);
    for (const auto& level : levels_) bytes += level.capacity() * sizeof(TYRange);
    return bytes;
}
