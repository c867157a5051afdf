/*
 * Checks that ParallelLoop::run calls its body exactly once for each index below the count, a
 * count of zero included.
 */
#include "kit/process/parallel_loop.h"
#include "support/isolation.h"

#include <atomic>
#include <vector>

using namespace corvask;

class ParallelLoopTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void visitsEveryIndexOnce() {
        for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(7), qsizetype(1001)}) {
            // Atomic counters keep increments from being lost should calls for different indices
            // overlap.
            std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
            ParallelLoop::run(count, [&](qsizetype i) { ++visits[static_cast<size_t>(i)]; });
            for (qsizetype i = 0; i < count; ++i)
                QCOMPARE(visits[static_cast<size_t>(i)].load(), 1);
        }
    }
};

CORVASK_TEST_MAIN(ParallelLoopTest)
#include "test_parallel_loop.moc"
