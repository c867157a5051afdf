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
            for (qsizetype i = begin; i < std::min(begin + batch, count); ++i) body(i);
    };
    const qsizetype helpersWanted = std::min<qsizetype>(QThread::idealThreadCount(), (count + batch - 1) / batch) - 1;
    QList<QFuture<void>> helpers;
    for (qsizetype i = 0; i < helpersWanted; ++i) helpers.append(QtConcurrent::run(work));
    work();
    for (QFuture<void>& helper : helpers) helper.waitForFinished();
}

} // namespace corvask
