#include "app/model/repository_model.h"

#include "app/model/git_pool.h"

#include <QCoreApplication>

namespace corvask {

// Waits for the end of one refresh loop; ready at once when that loop has already ended. A model
// destroyed first resumes its waiters from the event loop (see its destructor), and they unwind with
// PoolCallCancelled, as a cancelled pool call's do.
class RepositoryModel::RefreshLoopEnd {
  public:
    RefreshLoopEnd(RepositoryModel& model, quint64 loop) : model(&model), loop(loop) {}
    bool await_ready() const noexcept { return model->m_refreshLoop != loop; }
    void await_suspend(std::coroutine_handle<> caller) { model->m_refreshWaiters.append(caller); }
    void await_resume() const {
        if (!model) throw PoolCallCancelled{};
    }

  private:
    QPointer<RepositoryModel> model;
    quint64 loop;
};

QCoro::Task<> RepositoryModel::refresh() {
    setRefreshRequested(true);
    if (!m_refreshLoop) {
        m_refreshLoop = ++m_refreshLoopsStarted;
        Q_EMIT refreshLoopChanged();
        runRefreshLoop(); // runs to its first wait; the task frees itself when it ends
    }
    RefreshLoopEnd end(*this, m_refreshLoopsStarted);
    co_await end;
}

QCoro::Task<> RepositoryModel::runRefreshLoop() {
    while (m_refreshRequested) {
        setRefreshRequested(false);
        QCoro::Task<> loading = load();
        co_await loading;
        // Another instance's notes show at the next refresh after it wrote them.
        QCoro::Task<> takingIn = takeInRecord();
        co_await takingIn;
    }
    // No wait between clearing the loop and the end: a request from here on starts a new loop.
    m_refreshLoop.reset();
    Q_EMIT refreshLoopChanged();
    const QList<std::coroutine_handle<>> waiters = std::exchange(m_refreshWaiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

} // namespace corvask
