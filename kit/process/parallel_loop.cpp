#include "kit/process/parallel_loop.h"

#include <QFuture>
#include <QList>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>

namespace corvask {

void ParallelLoop::run(qsizetype count, const std::function<void(qsizetype)>& body) {
    // Small batches keep the threads evenly busy when the items differ in cost.
    constexpr qsizetype batch = 8;
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype begin; (begin = next.fetch_add(batch)) < count;)
            for (qsizetype i = begin; i < std::min(begin + batch, count); ++i)
                body(i);
    };
    // Only the pool's long-lived threads work, not the caller: a thread keeps its own heap arena, and
    // a caller that is new each time would fault fresh pages in for its share on every call.
    const qsizetype workers = std::min<qsizetype>(QThread::idealThreadCount(), (count + batch - 1) / batch);
    QList<QFuture<void>> running;
    for (qsizetype i = 0; i < workers; ++i)
        running.append(QtConcurrent::run(work));
    for (QFuture<void>& worker : running)
        worker.waitForFinished();
}

} // namespace corvask
