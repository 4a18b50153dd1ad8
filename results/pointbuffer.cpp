#include "pointbuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

void TPointBuffer::Grow(std::size_t atLeast) {
    constexpr std::size_t kMaxPoints = (std::size_t{1} << 62) / sizeof(TSeriesPoint);
    if (atLeast > kMaxPoints) throw std::bad_alloc();
    // Doubling keeps the number of remaps logarithmic; the first mapping is
    // one page's worth at least.
    std::size_t wanted = std::max({atLeast, 2 * capacity_, PageSize() / sizeof(TSeriesPoint)});
    wanted = std::min(wanted, kMaxPoints);
    const std::size_t bytes = MappedBytes(wanted);
    void* grown;
    if (data_ == nullptr) {
        grown = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    } else {
        grown = mremap(data_, MappedBytes(capacity_), bytes, MREMAP_MAYMOVE);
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
