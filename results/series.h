#pragma once
// The store behind each chart series: points read in ascending x order, with
// the data ranges the charts scale their axes to. Pure; no drawing here.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "results/lod.h"
#include "results/range.h"
#include "results/pointbuffer.h"


// Reads are const but may settle the order of points added out of order
// (see AddPoint): a series is used from one thread at a time. Points are in
// ascending x unless the series is kept in flight order.
class TSeriesData {
  public:
    // Puts the point at its place in x order: after every point whose x is
    // not above its own, so equal x keep their arrival order. A point whose x
    // is not below the last stored x is appended (the normal case, O(1)); one
    // below every x goes first (O(1) amortised, as when x falls with every
    // step). Any other point waits aside until the next read sorts the
    // waiting points stably and merges them in, so x going back and forth
    // costs O(n log n) in all rather than a move of every later point for
    // each insertion.
    void AddPoint(double x, double y, TPointKind kind) {
        if (inFlightOrder_) [[unlikely]] {
            AppendInFlightOrder({x, y, kind});
            return;
        }
        // The normal case, inline: the flight moves forward, time always does.
        if (store_.size() > head_ && !(x < store_.back().x)) {
            yMin_ = y < yMin_ ? y : yMin_;
            yMax_ = y > yMax_ ? y : yMax_;
            store_.push_back({x, y, kind});
        } else {
            Insert({x, y, kind});
        }
    }
    void Clear();

    // A path that turns back (a stage drifting with the wind) is kept in
    // the order of the flight instead of in x order, and drawn as flown.
    // Set on an empty series; Clear keeps it.
    void SetFlightOrder(bool inFlightOrder) { inFlightOrder_ = inFlightOrder; }
    bool InFlightOrder() const { return inFlightOrder_; }

    std::size_t Count() const { return store_.size() - head_ + waiting_.size(); }
    bool Empty() const { return Count() == 0; }
    const TSeriesPoint& operator[](std::size_t i) const {
        if (!waiting_.empty()) Settle();
        return store_[head_ + i];
    }
    // Memory the points held before the last Clear and no longer need is
    // given back here, once the series is read after a run.
    std::span<const TSeriesPoint> Points() const {
        if (!waiting_.empty()) Settle();
        if (store_.HoldsStale()) store_.Trim();
        return {store_.data() + head_, Count()};
    }

    // The summary of the points for drawing, brought up to all of them.
    const TSeriesSummary& Summary() const {
        if (!waiting_.empty()) Settle();
        if (store_.HoldsStale()) store_.Trim();
        summary_.Extend({store_.data() + head_, Count()});
        return summary_;
    }

    // The extent of the stored points, or nothing for an empty series.
    std::optional<TDataRange> DataRange() const;

  private:
    void Insert(const TSeriesPoint& p);
    void AppendInFlightOrder(const TSeriesPoint& p);
    void Prepend(const TSeriesPoint& p);
    // Puts the waiting points at their places.
    void Settle() const;

    // The points in place live in store_[head_, size()), in x order; the
    // room before head_ makes insertion in first place O(1) too. The points
    // that arrived below the last x stored and not below the first wait in
    // waiting_, in arrival order. A point appended to store_ is not below
    // any waiting x, and a point waits only once store_ holds points, so
    // among equal x every point in place arrived before every waiting one.
    // store_ grows without moving its points; it is remapped instead.
    mutable TPointBuffer store_;
    mutable std::vector<TSeriesPoint> waiting_;
    // Sums up store_[head_, size()) up to its Covered() points; forgotten
    // when points move, brought up to date when asked for.
    mutable TSeriesSummary summary_;
    std::size_t head_ = 0;
    double yMin_ = 0.0, yMax_ = 0.0;
    // Kept only in flight order, where the first and last x are not the
    // extremes.
    double xMin_ = 0.0, xMax_ = 0.0;
    bool inFlightOrder_ = false;
};

// The extent of all points of a chart's series together, or nothing when
// they hold no point.
std::optional<TDataRange> DataRange(std::span<const TSeriesData* const> series);
inline std::optional<TDataRange> DataRange(std::initializer_list<const TSeriesData*> series) {
    return DataRange(std::span<const TSeriesData* const>(series.begin(), series.size()));
}

// After a complete run with equal axes asked for: v is the larger of the
// stage-1 range and maximum altitude (the altitude on equality); adds (v, 0)
// then (v, v), both equal-axes points, to Series1.
void AddEqualAxesPoints(TSeriesData& series1, double maxRange1, double maxAltitude1);
