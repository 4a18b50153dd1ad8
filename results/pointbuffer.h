#pragma once
// A growable array of series points that keeps its points in one block of
// addresses and grows without copying them: the block is mapped from the
// system, and growing asks the system to remap it (it moves page tables, not
// the points). Fresh pages are touched once, when a point is first written.

#include <cstddef>
#include <cstring>
#include <utility>

#include "results/pointkind.h"

// One stored point: 24 bytes.
struct TSeriesPoint {
    double x;
    double y;
    TPointKind kind;
};
static_assert(sizeof(TSeriesPoint) == 24);

class TPointBuffer {
  public:
    TPointBuffer() = default;
    // A copy holds the same points in a block of its own (a kept flight is
    // a copy of its points).
    TPointBuffer(const TPointBuffer& other) {
        reserve(other.size_);
        if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(TSeriesPoint));
        size_ = touched_ = other.size_;
    }
    TPointBuffer& operator=(const TPointBuffer& other) {
        TPointBuffer copy(other);
        Swap(copy);
        return *this;
    }
    TPointBuffer(TPointBuffer&& other) noexcept { Swap(other); }
    TPointBuffer& operator=(TPointBuffer&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~TPointBuffer();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    TSeriesPoint* data() { return data_; }
    const TSeriesPoint* data() const { return data_; }
    TSeriesPoint* begin() { return data_; }
    TSeriesPoint* end() { return data_ + size_; }
    const TSeriesPoint* begin() const { return data_; }
    const TSeriesPoint* end() const { return data_ + size_; }
    TSeriesPoint& operator[](std::size_t i) { return data_[i]; }
    const TSeriesPoint& operator[](std::size_t i) const { return data_[i]; }
    const TSeriesPoint& back() const { return data_[size_ - 1]; }

    void push_back(const TSeriesPoint& p) {
        if (size_ == capacity_) Grow(size_ + 1);
        data_[size_++] = p;
    }
    // Room for at least n points; the points held stay where their index says.
    // Throws std::bad_alloc when the system has no room left.
    void reserve(std::size_t n) {
        if (n > capacity_) Grow(n);
    }
    // New points (n above the size) are left as they are in memory.
    void resize(std::size_t n) {
        reserve(n);
        touched_ = touched_ > size_ ? touched_ : size_;
        size_ = n;
    }
    // Forgets the points; the memory they took stays in use until Trim, so
    // that a series refilled to its former size is not handed fresh pages.
    void clear() {
        touched_ = touched_ > size_ ? touched_ : size_;
        size_ = 0;
    }
    // Whether memory beyond what the points need was written to before the
    // last clear and not given back yet.
    bool HoldsStale() const { return touched_ > size_; }
    // Gives back to the system the memory beyond the points held and the
    // room of a small series; the addresses stay, and a later series as
    // large as an earlier one touches fresh pages as the first did.
    void Trim();

  private:
    void Swap(TPointBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(touched_, other.touched_);
    }
    void Grow(std::size_t atLeast);

    TSeriesPoint* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // points the mapping holds
    std::size_t touched_ = 0;   // points written to since the last Trim
};
