#include "results/series.h"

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
    // Below every x so far: first place. While points wait, their x are not
    // known to be above it, so it waits with them.
    if (waiting_.empty() && p.x < store_[head_].x) {
        Prepend(p);
        return;
    }
    waiting_.push_back(p);
}

void TSeriesData::AppendInFlightOrder(const TSeriesPoint& p) {
    if (Empty()) {
        xMin_ = xMax_ = p.x;
        yMin_ = yMax_ = p.y;
    } else {
        xMin_ = std::min(xMin_, p.x);
        xMax_ = std::max(xMax_, p.x);
        yMin_ = std::min(yMin_, p.y);
        yMax_ = std::max(yMax_, p.y);
    }
    store_.push_back(p);
}

void TSeriesData::Settle() const {
    std::stable_sort(waiting_.begin(), waiting_.end(), XBefore);
    const std::size_t inPlace = store_.size();
    // The points in place up to the first waiting x, and those equal to it,
    // stay where they are: the merge starts after them.
    const TSeriesPoint* const mergeFrom =
        std::upper_bound(store_.begin() + head_, store_.end(), waiting_.front(), XBefore);
    const std::size_t from = static_cast<std::size_t>(mergeFrom - store_.begin());
    store_.resize(inPlace + waiting_.size());
    std::copy(waiting_.begin(), waiting_.end(), store_.begin() + inPlace);
    waiting_.clear();
    // A stable merge takes the points in place first among equal x.
    std::inplace_merge(store_.begin() + from, store_.begin() + inPlace, store_.end(), XBefore);
    summary_.Truncate(from - head_);
}

void TSeriesData::Prepend(const TSeriesPoint& p) {
    if (head_ == 0) {
        // Make as much room in front as there are points, so that a series
        // filled from the front grows by doubling like one filled from the
        // back.
        const std::size_t count = Count();
        const std::size_t room = std::max<std::size_t>(16, count);
        store_.resize(count + room);
        std::move_backward(store_.begin(), store_.begin() + count, store_.end());
        head_ = room;
    }
    store_[--head_] = p;
    summary_.Reset();
}

void TSeriesData::Clear() {
    store_.clear();
    // Points that waited by the million are not kept room for.
    if (waiting_.capacity() > 65536) waiting_ = {};
    waiting_.clear();
    head_ = 0;
    summary_.Reset();
}

std::optional<TDataRange> TSeriesData::DataRange() const {
    if (Empty()) return std::nullopt;
    if (inFlightOrder_) return TDataRange{{xMin_, xMax_}, {yMin_, yMax_}};
    if (!waiting_.empty()) Settle();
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
    series1.AddPoint(v, 0.0, pkEqualAxes);
    series1.AddPoint(v, v, pkEqualAxes);
}
