#pragma once

#include <QtGlobal>
#include <functional>

namespace corvask::ParallelLoop {

// Calls body(i) for every i in [0, count) on the global thread pool, in small batches taken in
// order, and returns when all calls have ended. Results are meant to be written in place, so
// nothing is copied between threads. The body must not throw.
void run(qsizetype count, const std::function<void(qsizetype)>& body);

} // namespace corvask::ParallelLoop
