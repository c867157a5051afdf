#include "app/model/network_pool.h"

namespace corvask {

QThreadPool& networkPool() {
    // Network commands wait on the network, not the machine: a few at once per window is plenty, and
    // any beyond queue here rather than in front of reads.
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(8);
        threads->setExpiryTimeout(60000);
        return threads;
    }();
    return *pool;
}

} // namespace corvask
