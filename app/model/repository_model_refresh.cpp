#include "app/model/repository_model_state.h"

#include "app/model/git_pool.h"

#include <QCoreApplication>

namespace corvask {

// Waits for the end of one refresh loop; ready at once when that loop has already ended. A model
// destroyed first resumes its waiters from the event loop (see its destructor), and they unwind with
// PoolCallCancelled, as a cancelled pool call's do.
class RepositoryModel::RefreshLoopEnd {
  public:
    RefreshLoopEnd(RepositoryModel& model, quint64 loop) : model(&model), state(*model.d), loop(loop) {}
    bool await_ready() const noexcept { return state.refreshLoop != loop; }
    void await_suspend(std::coroutine_handle<> caller) { state.refreshWaiters.append(caller); }
    void await_resume() const {
        if (!model) throw PoolCallCancelled{};
    }

  private:
    QPointer<RepositoryModel> model;
    State& state;
    quint64 loop;
};

QCoro::Task<> RepositoryModel::refresh() {
    setRefreshRequested(true);
    if (!d->refreshLoop) {
        d->refreshLoop = ++d->refreshLoopsStarted;
        Q_EMIT refreshLoopChanged();
        runRefreshLoop(); // runs to its first wait; the task frees itself when it ends
    }
    RefreshLoopEnd end(*this, d->refreshLoopsStarted);
    co_await end;
}

QCoro::Task<> RepositoryModel::runRefreshLoop() {
    while (d->refreshRequested) {
        setRefreshRequested(false);
        QCoro::Task<> loading = load();
        co_await loading;
        // Another instance's notes show at the next refresh after it wrote them.
        QCoro::Task<> takingIn = takeInRecord();
        co_await takingIn;
    }
    // No wait between clearing the loop and the end: a request from here on starts a new loop.
    d->refreshLoop.reset();
    Q_EMIT refreshLoopChanged();
    const QList<std::coroutine_handle<>> waiters = std::exchange(d->refreshWaiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

} // namespace corvask
