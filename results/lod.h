#pragma once
// A small summary kept beside a series' points, so that a chart can draw a
// pixel column of millions of points from a few questions: the lowest and
// highest y of the points between two indices, and where the drawing colour
// changes between them, each answered in logarithmic time.

#include <cstddef>
#include <span>
#include <vector>

#include "results/pointbuffer.h"

class TSeriesSummary {
  public:
    // Points are summed up in blocks of this many, then pairs of blocks, and
    // so on up.
    static constexpr std::size_t kBlock = 32;

    struct TYRange {
        double min;
        double max;  // both NaN when a y in the range is NaN
    };

    // Forgets everything: the points it covered have moved.
    void Reset();
    // Forgets all but the first n points: the points from n on have moved.
    void Truncate(std::size_t n);
    // Brings the summary up to all of `points`, whose first Covered() points
    // are the ones it already sums up, unchanged. O(1) amortised per point.
    void Extend(std::span<const TSeriesPoint> points);
    std::size_t Covered() const { return covered_; }

    // The lowest and highest y of points[from, to), from < to <= Covered().
    TYRange YRange(std::span<const TSeriesPoint> points, std::size_t from, std::size_t to) const;
    // The first index c in (from, to) whose colour differs from point c - 1's,
    // or `to` when the colour stays the same up to to - 1.
    std::size_t NextColourChange(std::size_t from, std::size_t to) const;

    // The x of the first point of each block of kBlock points covered: a
    // search over x that looks here first reads a small array, then one block.
    std::span<const double> BlockX() const { return blockX_; }

    // The memory the summary holds.
    std::size_t Bytes() const;

  private:
    // levels_[0][b]: the y range of points [b kBlock, (b + 1) kBlock);
    // levels_[l + 1][i]: levels_[l][2 i] and levels_[l][2 i + 1] together.
    // Only whole blocks and whole pairs are held.
    std::vector<std::vector<TYRange>> levels_;
    // The indices whose colour differs from the point before, ascending.
    std::vector<std::size_t> colourChanges_;
    std::vector<double> blockX_;
    std::size_t covered_ = 0;
};
