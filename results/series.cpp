#include "series.h"

#include <algorithm>

namespace {

bool XBefore(const TSeriesPoint& a, const TSeriesPoint& b) {
    return a.x < b.x;
}

}  // namespace

void TSeriesData::Insert(const TSeriesPoint& p) {
    if (Empty()) {
        yMin_ = yMax_ = p.y;
        store_.push_back(p);
        return;
    }
    yMin_ = std::min(yMin_, p.y);
    yMax_ = std::max(yMax_, p.y);
    // Below every x so far: first place. With points waiting, their x are
    // not known to be above it, so it waits with them.
    if (pending_ == 0 && p.x < store_[head_].x) {
        Prepend(p);
        return;
    }
    store_.push_back(p);
    ++pending_;
}

void TSeriesData::Settle() const {
    const auto first = store_.begin() + static_cast<std::ptrdiff_t>(head_);
    const auto middle = store_.end() - static_cast<std::ptrdiff_t>(pending_);
    std::stable_sort(middle, store_.end(), XBefore);
    // A stable merge takes the ordered points first among equal x: they
    // arrived before every waiting point.
    std::inplace_merge(first, middle, store_.end(), XBefore);
    pending_ = 0;
}

void TSeriesData::Prepend(const TSeriesPoint& p) {
    if (head_ == 0) {
        // Make as much room in front as there are points, so that a series
        // filled from the front grows by doubling like one filled from the
        // back. The buffer a cleared series kept is used again when it is
        // large enough.
        const std::size_t count = Count();
        const std::size_t room = std::max<std::size_t>(16, count);
        if (store_.capacity() >= count + room) {
            store_.resize(count + room);
            std::move_backward(store_.begin(), store_.begin() + static_cast<std::ptrdiff_t>(count),
                               store_.end());
        } else {
            std::vector<TSeriesPoint> grown;
            grown.reserve(2 * (count + room));
            grown.resize(room);
            grown.insert(grown.end(), store_.begin(), store_.end());
            store_.swap(grown);
        }
        head_ = room;
    }
    store_[--head_] = p;
}

void TSeriesData::Clear() {
    store_.clear();
    head_ = 0;
    pending_ = 0;
}

std::optional<TDataRange> TSeriesData::DataRange() const {
    if (Empty()) return std::nullopt;
    if (pending_ != 0) Settle();
    return TDataRange{{store_[head_].x, store_.back().x}, {yMin_, yMax_}};
}

std::optional<TDataRange> DataRange(std::span<const TSeriesData* const> series) {
    std::optional<TDataRange> all;
    for (const TSeriesData* s : series) {
        const auto r = s->DataRange();
        if (!r) continue;
        if (!all) {
            all = r;
            continue;
        }
        all->x = {std::min(all->x.min, r->x.min), std::max(all->x.max, r->x.max)};
        all->y = {std::min(all->y.min, r->y.min), std::max(all->y.max, r->y.max)};
    }
    return all;
}

void AddEqualAxesPoints(TSeriesData& series1, double maxRange1, double maxAltitude1) {
    const double v = maxRange1 > maxAltitude1 ? maxRange1 : maxAltitude1;
    series1.AddPoint(v, 0.0, clGreen);
    series1.AddPoint(v, v, clGreen);
}
