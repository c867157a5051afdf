#pragma once

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

namespace corvask {

// The threads that wait for git on behalf of the models, kept apart from Qt's global pool, which
// kit uses for work of its own inside a call.
QThreadPool& gitPool();

// Awaits a call running on a pool. Resumes the awaiting coroutine from the event loop of the thread
// that awaits (the main thread for a model), with the call's result or the very exception it threw.
// With a context, a call whose context is gone by the time it ends never resumes its caller.
template <typename T> class PoolCall {
  public:
    PoolCall(QFuture<T> future, QObject* context, bool hasContext)
        : future(std::move(future)), context(context), hasContext(hasContext) {}

    // Always through the event loop, so a caller never runs on before the awaiting code around it.
    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> caller) {
        if (hasContext && !context) return;
        auto* watcher = new QFutureWatcher<T>(hasContext ? context.data() : nullptr);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, caller] {
            watcher->deleteLater();
            caller.resume();
        });
        watcher->setFuture(future);
    }

    // Qt wraps anything that is not a QException in QUnhandledException on its way out of the
    // pool; the caller gets the original back, so `catch (const GitError&)` works.
    T await_resume() {
        try {
            if constexpr (std::is_void_v<T>)
                future.waitForFinished();
            else
                return future.result();
        } catch (const QUnhandledException& wrapped) {
            if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
            throw;
        }
    }

  private:
    QFuture<T> future;
    QPointer<QObject> context;
    bool hasContext;
};

// Runs a blocking kit call on the git pool (or the given pool); build git arguments inside the call,
// never in the coroutine. Keep the awaitable in a named variable (`auto read = onGitPool(...);
// co_await read;`): GCC 12 mishandles temporaries that live across a co_await.
template <typename Call> auto onGitPool(Call call, QThreadPool& pool = gitPool()) {
    using Result = std::invoke_result_t<Call&>;
    return PoolCall<Result>(QtConcurrent::run(&pool, std::move(call)), nullptr, false);
}

template <typename Call> auto onGitPool(QObject* context, Call call, QThreadPool& pool = gitPool()) {
    using Result = std::invoke_result_t<Call&>;
    return PoolCall<Result>(QtConcurrent::run(&pool, std::move(call)), context, true);
}

} // namespace corvask
