/*
 * Hands out one shared pool, made on first use and never deleted, so no static destructor waits
 * for its threads at exit.
 */
#include "app/model/syntax_pool.h"

#include <QThread>

namespace corvask {

QThreadPool& syntaxPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setThreadPriority(QThread::LowPriority);
        return made;
    }();
    return *pool;
}

} // namespace corvask
