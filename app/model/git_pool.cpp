#include "app/model/git_pool.h"

#include "app/model/network_pool.h"
#include "app/model/syntax_pool.h"

#include <algorithm>

namespace corvask {

void drainPools() {
    for (QThreadPool* pool : {&gitPool(), &networkPool(), &syntaxPool(), QThreadPool::globalInstance()}) {
        pool->clear();
        pool->waitForDone(10000);
    }
}

QThreadPool& gitPool() {
    // git calls mostly wait on child processes, so more of them than cores may run at once; a
    // window's load, its operations and every other open repository share these.
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(std::max(8, QThread::idealThreadCount() * 2));
        threads->setExpiryTimeout(60000);
        return threads;
    }();
    return *pool;
}

} // namespace corvask
