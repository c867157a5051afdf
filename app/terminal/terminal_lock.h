#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace corvask {

// The lock over what the parse of a terminal's output touches. A mutex hands itself back to the thread
// that just let it go, so the parse, which takes it slice after slice, gives way between its slices to
// anyone waiting to hold it: a hold waits for one slice at most.
class TerminalLock {
  public:
    std::unique_lock<std::recursive_mutex> hold() const {
        holdersWaiting.fetch_add(1, std::memory_order_acq_rel);
        std::unique_lock held(guard);
        holdersWaiting.fetch_sub(1, std::memory_order_acq_rel);
        return held;
    }
    // The same, but only when no one has the terminal now (check owns_lock()).
    std::unique_lock<std::recursive_mutex> tryHold() const {
        return std::unique_lock(guard, std::try_to_lock);
    }

    // For the parse: waits while anyone waits to hold, then takes the lock for a slice.
    void giveWay() const {
        while (holdersWaiting.load(std::memory_order_acquire) > 0)
            std::this_thread::yield();
    }
    std::unique_lock<std::recursive_mutex> takeForSlice() const { return std::unique_lock(guard); }

  private:
    mutable std::recursive_mutex guard;
    mutable std::atomic<int> holdersWaiting{0};
};

} // namespace corvask
