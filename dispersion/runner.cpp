#include "dispersion/runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/errors.h"

TVariantOutcome FlyVariant(const TDispersionPlan& plan, std::uint64_t index) {
    TVariantOutcome out;
    out.index = index;
    out.drawn.resize(plan.variations.size());
    TFlightInputs inputs = plan.nominal;
    if (auto impossible =
            DrawVariant(plan.nominal, plan.variations, plan.seed, index, inputs, out.drawn)) {
        out.status = osImpossible;
        out.reason = std::move(*impossible);
        return out;
    }
    try {
        out.results = RunFlight(inputs);
    } catch (const std::exception& e) {
        out.status = osFailed;
        out.reason = e.what();
    }
    return out;
}

std::uint64_t RunVariants(const TDispersionPlan& plan, const TRunHooks& hooks) {
    const std::uint64_t chunks = (plan.count + kChunk - 1) / kChunk;
    const unsigned threads = std::max(1U, plan.threads);
    // Chunks flown ahead of the one consumed are bounded: memory stays flat.
    const std::uint64_t window = 4ULL * threads;

    std::mutex mutex;
    std::condition_variable readyCv, roomCv;
    std::vector<std::vector<TVariantOutcome>> slots(window);
    std::vector<bool> ready(window, false);
    std::uint64_t consumedChunks = 0;
    bool stop = false;
    std::atomic<std::uint64_t> nextChunk{0};

    const auto work = [&] {
        for (;;) {
            const std::uint64_t c = nextChunk.fetch_add(1);
            if (c >= chunks) return;
            {
                std::unique_lock lock(mutex);
                roomCv.wait(lock, [&] { return stop || c < consumedChunks + window; });
                if (stop) return;
            }
            std::vector<TVariantOutcome> outcomes;
            const std::uint64_t end = std::min(plan.count, (c + 1) * kChunk);
            outcomes.reserve(end - c * kChunk);
            for (std::uint64_t i = c * kChunk; i < end; ++i)
                outcomes.push_back(FlyVariant(plan, i));
            std::lock_guard lock(mutex);
            slots[c % window] = std::move(outcomes);
            ready[c % window] = true;
            readyCv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

    std::uint64_t consumed = 0;
    const auto interrupted = [&] { return hooks.interrupt && hooks.interrupt->load(); };
    for (std::uint64_t c = 0; c < chunks && !interrupted(); ++c) {
        std::vector<TVariantOutcome> outcomes;
        {
            std::unique_lock lock(mutex);
            while (!ready[c % window] && !interrupted()) {
                if (readyCv.wait_for(lock, std::chrono::milliseconds(200)) ==
                        std::cv_status::timeout &&
                    hooks.tick) {
                    lock.unlock();
                    hooks.tick(consumed);
                    lock.lock();
                }
            }
            if (!ready[c % window]) break;
            outcomes = std::move(slots[c % window]);
            ready[c % window] = false;
            ++consumedChunks;
            roomCv.notify_all();
        }
        for (const TVariantOutcome& o : outcomes) hooks.consume(o);
        consumed += outcomes.size();
        if (hooks.tick) hooks.tick(consumed);
        if (hooks.stopAfterChunk && hooks.stopAfterChunk(consumed)) break;
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        roomCv.notify_all();
    }
    for (std::thread& t : pool) t.join();
    return consumed;
}
