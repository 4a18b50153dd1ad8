#include "results/pointbuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

std::size_t PageSize() {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// The bytes of a mapping for n points, whole pages.
std::size_t MappedBytes(std::size_t points) {
    const std::size_t page = PageSize();
    const std::size_t bytes = points * sizeof(TSeriesPoint);
    return (bytes + page - 1) / page * page;
}

// What a cleared buffer keeps in memory: enough for the few thousand points
// of an ordinary run.
constexpr std::size_t kKeptBytes = 256 * 1024;

}  // namespace

TPointBuffer::~TPointBuffer() {
    if (data_ != nullptr) munmap(data_, MappedBytes(capacity_));
}

namespace {

constexpr std::size_t kLargePage = 2 * 1024 * 1024;

bool LargePageAligned(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % kLargePage == 0;
}

// An address range of `bytes` starting on a large page, reserved without
// memory behind it; MAP_FAILED when the system has none.
void* AlignedRange(std::size_t bytes) {
    void* raw = mmap(nullptr, bytes + kLargePage, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return MAP_FAILED;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t end = start + bytes + kLargePage;
    if (aligned > start) munmap(raw, aligned - start);
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

void TPointBuffer::Grow(std::size_t atLeast) {
    constexpr std::size_t kMaxPoints = (std::size_t{1} << 62) / sizeof(TSeriesPoint);
    if (atLeast > kMaxPoints) throw std::bad_alloc();
    // Doubling keeps the number of remaps logarithmic; the first mapping is
    // one page's worth at least.
    std::size_t wanted = std::max({atLeast, 2 * capacity_, PageSize() / sizeof(TSeriesPoint)});
    wanted = std::min(wanted, kMaxPoints);
    std::size_t bytes = MappedBytes(wanted);
    // From a large page's size on, the block starts on a large page and
    // keeps that place modulo the large page when it moves: the system can
    // then back it with large pages and move them whole.
    const bool large = bytes >= kLargePage;
    if (large) bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    const std::size_t oldBytes = MappedBytes(capacity_);
    void* grown = MAP_FAILED;
    if (data_ != nullptr && (!large || LargePageAligned(data_))) {
        grown = mremap(data_, oldBytes, bytes, 0);  // in place, when free behind
    }
    if (grown == MAP_FAILED && !large) {
        grown = data_ == nullptr ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                                 : mremap(data_, oldBytes, bytes, MREMAP_MAYMOVE);
    } else if (grown == MAP_FAILED) {
        void* target = AlignedRange(bytes);
        if (target == MAP_FAILED) throw std::bad_alloc();
        grown = data_ == nullptr
                    ? mmap(target, bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0)
                    : mremap(data_, oldBytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (grown == MAP_FAILED) munmap(target, bytes);
    }
    if (grown == MAP_FAILED) throw std::bad_alloc();
    // Large pages where the system offers them: a page fault then hands
    // out 2 MiB at once, and reading far apart points misses the address
    // cache less. Only a hint; nothing changes when refused.
    madvise(grown, bytes, MADV_HUGEPAGE);
    data_ = static_cast<TSeriesPoint*>(grown);
    capacity_ = bytes / sizeof(TSeriesPoint);
}

void TPointBuffer::Trim() {
    const std::size_t keptBytes = std::max(MappedBytes(size_), kKeptBytes);
    const std::size_t usedBytes = MappedBytes(touched_);
    if (data_ != nullptr && usedBytes > keptBytes) {
        // The pages read as zeros again when next touched.
        madvise(reinterpret_cast<char*>(data_) + keptBytes, usedBytes - keptBytes, MADV_DONTNEED);
    }
    touched_ = size_;
}
