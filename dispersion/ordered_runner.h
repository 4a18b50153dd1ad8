#pragma once
// One ordered, bounded parallel run: items are read one after another on a
// reading thread, worked on by `threads` threads at once, and handed back on
// the calling thread in the order they were read. At most `window` items
// are held between their reading and their consumption, so memory stays
// flat however many there are, and what the consumer builds from them does
// not depend on the number of threads nor on which one finished first.
//
// The reading has a thread of its own so that a read that blocks (standard
// input waiting for its next line) never holds back the work nor the output
// of what was read before it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

template <class In, class Out>
struct TOrderedStages {
    // On the reading thread: the next item into `in`; false at the end.
    std::function<bool(In& in)> read;
    // On a working thread: the item read `index`th (from 0).
    std::function<Out(In& in, std::uint64_t index)> work;
    // When set, used instead of `work`: several items read one after the
    // other, the first read `index`th, as many as are read and not yet taken
    // up to `together` (never waiting for more); out[i] for in[i].
    std::function<void(std::span<In> in, std::uint64_t index, std::span<Out> out)> workTogether;
    std::uint64_t together = 1;
    // On the calling thread, in reading order: false stops the run there.
    std::function<bool(Out& out, std::uint64_t index)> consume;
    // On the calling thread, when the next item is not ready: before waiting
    // for it, then every 200 ms until it is.
    std::function<void()> waiting;
};

// Runs the stages until the reading ends and everything read is consumed,
// until `consume` says stop, or until `*interrupt` is set (checked before
// each item and while waiting). The reading stops with the run, but a read
// under way is waited for: a run that may stop early needs reads that
// return. Returns the number of items consumed.
template <class In, class Out>
std::uint64_t RunOrdered(const TOrderedStages<In, Out>& stages, unsigned threads,
                         std::uint64_t window, const std::atomic<bool>* interrupt = nullptr) {
    threads = std::max(1U, threads);
    window = std::max<std::uint64_t>(1, window);
    struct TSlot {
        In in{};
        Out out{};
        bool done = false;
    };
    std::vector<TSlot> ring(window);
    std::mutex mutex;
    std::condition_variable workCv, doneCv, roomCv;
    std::uint64_t read = 0, taken = 0, consumed = 0;
    bool end = false, stop = false;
    const auto interrupted = [&] { return interrupt && interrupt->load(); };

    std::thread reader([&] {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                roomCv.wait(lock, [&] { return stop || read - consumed < window; });
                if (stop) break;
            }
            In in{};
            const bool more = stages.read(in);
            std::lock_guard lock(mutex);
            if (!more) break;
            ring[read % window].in = std::move(in);
            ++read;
            workCv.notify_one();
        }
        std::lock_guard lock(mutex);
        end = true;
        workCv.notify_all();
        doneCv.notify_all();
    });
    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            workCv.wait(lock, [&] { return stop || end || taken < read; });
            if (stop || taken == read) return;  // stopped, or the end with every item taken
            const std::uint64_t n = taken;
            if (!stages.workTogether) {
                ++taken;
                In in = std::move(ring[n % window].in);
                lock.unlock();
                Out out = stages.work(in, n);
                lock.lock();
                ring[n % window].out = std::move(out);
                ring[n % window].done = true;
                doneCv.notify_all();
                continue;
            }
            const std::uint64_t count = std::min(std::max<std::uint64_t>(1, stages.together),
                                                 read - taken);
            taken += count;
            std::vector<In> in;
            in.reserve(count);
            for (std::uint64_t i = n; i < n + count; ++i) in.push_back(std::move(ring[i % window].in));
            lock.unlock();
            std::vector<Out> out(count);
            stages.workTogether(in, n, out);
            lock.lock();
            for (std::uint64_t i = n; i < n + count; ++i) {
                ring[i % window].out = std::move(out[i - n]);
                ring[i % window].done = true;
            }
            doneCv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

    std::unique_lock lock(mutex);
    while (!interrupted()) {
        TSlot& slot = ring[consumed % window];
        if (!slot.done) {
            if (end && consumed == read) break;
            lock.unlock();
            if (stages.waiting) stages.waiting();
            lock.lock();
            doneCv.wait_for(lock, std::chrono::milliseconds(200), [&] {
                return slot.done || (end && consumed == read) || interrupted();
            });
            continue;
        }
        Out out = std::move(slot.out);
        slot.done = false;
        const std::uint64_t index = consumed++;
        roomCv.notify_all();
        lock.unlock();
        const bool more = stages.consume(out, index);
        lock.lock();
        if (!more) break;
    }
    stop = true;
    roomCv.notify_all();
    workCv.notify_all();
    lock.unlock();
    reader.join();
    for (std::thread& t : pool) t.join();
    return consumed;
}
