#pragma once
// The store behind each chart series: points read in ascending x order, with
// the data ranges the charts scale their axes to. Pure; no drawing here.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "flight.h"

// One stored point: 24 bytes.
struct TSeriesPoint {
    double x;
    double y;
    TPlotColour colour;
};
static_assert(sizeof(TSeriesPoint) == 24);

struct TRange {
    double min;
    double max;
};

struct TDataRange {
    TRange x;
    TRange y;
};

// Reads are const but may settle the order of points added out of order
// (see AddPoint): a series is used from one thread at a time.
class TSeriesData {
  public:
    // Puts the point at its place in x order: after every point whose x is
    // not above its own, so equal x keep their arrival order. A point whose x
    // is not below the last is appended (the normal case, O(1)); one below
    // every x goes first (O(1) amortised, as when x falls with every step).
    // Any other point waits in a tail that the first read sorts stably and
    // merges in, so x going back and forth costs O(n log n) in all, not a
    // move of every later point per insertion.
    void AddPoint(double x, double y, TPlotColour colour) {
        // The normal case, inline: the flight moves forward, time always does.
        if (pending_ == 0 && !Empty() && !(x < store_.back().x)) {
            yMin_ = y < yMin_ ? y : yMin_;
            yMax_ = y > yMax_ ? y : yMax_;
            store_.push_back({x, y, colour});
        } else {
            Insert({x, y, colour});
        }
    }
    void Clear();

    std::size_t Count() const { return store_.size() - head_; }
    bool Empty() const { return Count() == 0; }
    const TSeriesPoint& operator[](std::size_t i) const {
        if (pending_ != 0) Settle();
        return store_[head_ + i];
    }
    std::span<const TSeriesPoint> Points() const {
        if (pending_ != 0) Settle();
        return {store_.data() + head_, Count()};
    }

    // The extent of the stored points, or nothing for an empty series.
    std::optional<TDataRange> DataRange() const;

  private:
    void Insert(const TSeriesPoint& p);
    void Prepend(const TSeriesPoint& p);
    // Sorts the waiting tail by x, keeping arrival order among equal x, and
    // merges it after the ordered points of equal x.
    void Settle() const;

    // Points live in store_[head_, size()); the room before head_ makes
    // insertion in first place O(1) too. The last pending_ of them arrived
    // out of order and are not yet at their place; the points before them
    // are in x order.
    mutable std::vector<TSeriesPoint> store_;
    std::size_t head_ = 0;
    mutable std::size_t pending_ = 0;
    double yMin_ = 0.0, yMax_ = 0.0;
};

// The extent of all points of a chart's series together, or nothing when
// they hold no point.
std::optional<TDataRange> DataRange(std::span<const TSeriesData* const> series);
inline std::optional<TDataRange> DataRange(std::initializer_list<const TSeriesData*> series) {
    return DataRange(std::span<const TSeriesData* const>(series.begin(), series.size()));
}

// After a complete run with equal axes asked for: v is the larger of the
// stage-1 range and maximum altitude (the altitude on equality); adds (v, 0)
// then (v, v), both green, to Series1.
void AddEqualAxesPoints(TSeriesData& series1, double maxRange1, double maxAltitude1);

// A sink that stores the three series of a run.
class TSeriesStore final : public TPlotSink {
  public:
    void Clear(TSeriesId series) override { Series(series).Clear(); }
    void AddPoint(const TPlotPoint& p) override { Series(p.series).AddPoint(p.x, p.y, p.colour); }

    TSeriesData& Series(TSeriesId id) { return series_[id]; }
    const TSeriesData& Series(TSeriesId id) const { return series_[id]; }

  private:
    TSeriesData series_[3];
};
