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
#include <memory>
#include <type_traits>
#include <utility>

namespace corvask {

// The threads that wait for git on behalf of the models, kept apart from Qt's global pool, which
// kit uses for work of its own inside a call.
//
// The one rule for the GUI thread: it reads and writes no file, starts and waits for no process,
// and parses nothing that grows with the input. All of that runs on a pool through onGitPool (the
// git pool, or a pool of the same kind for work that must yield, such as parsing), never on a
// detached thread or std::async, and the GUI thread awaits it.
QThreadPool& gitPool();

// At the end of the program: the pools outlive main, and their calls read statics that the exit
// destroys, so calls not started are dropped and those running are given a while to end.
void drainPools();

// Thrown into a coroutine whose pool call outlived the call's context: the frame unwinds instead of
// waiting forever. Not a std::exception, so handlers of failures never take it for one; a task
// nobody awaits drops it with its frame.
struct PoolCallCancelled {};

// Awaits a call running on a pool. Resumes the awaiting coroutine from the event loop of the thread
// that awaits (the main thread for a model), with the call's result or the very exception it threw.
// With a context, a call whose context is gone by the time it ends, or that ends after the context
// is destroyed, resumes its caller with PoolCallCancelled.
template <typename T> class PoolCall {
  public:
    PoolCall(QFuture<T> future, QObject* context, bool hasContext)
        : future(std::move(future)), context(context), hasContext(hasContext) {}

    // Always through the event loop, so a caller never runs on before the awaiting code around it.
    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> caller) {
        if (hasContext && !context) {
            cancelled = true;
            return false;
        }
        auto* watcher = new QFutureWatcher<T>();
        auto resumed = std::make_shared<bool>(false);
        // Once only: the end of the call or the end of its context, whichever comes first.
        auto resume = [this, watcher, caller, resumed](bool gone) {
            if (*resumed) return;
            *resumed = true;
            watcher->deleteLater();
            cancelled = gone;
            caller.resume();
        };
        // Reads only its own copies: the awaiter may be gone by the time the call ends.
        QObject::connect(
            watcher, &QFutureWatcherBase::finished, watcher,
            [resume, hasContext = hasContext, context = context] { resume(hasContext && !context); });
        if (hasContext)
            QObject::connect(
                context.data(), &QObject::destroyed, watcher, [resume] { resume(true); },
                Qt::QueuedConnection);
        watcher->setFuture(future);
        return true;
    }

    // Qt wraps anything that is not a QException in QUnhandledException on its way out of the
    // pool; the caller gets the original back, so `catch (const GitError&)` works.
    T await_resume() {
        if (cancelled) throw PoolCallCancelled{};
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
    bool cancelled = false;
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

// The call, with its empty answer in place of any failure, for reads whose failure a load does not
// report.
template <typename Call> auto orEmpty(Call call) {
    return [call = std::move(call)] {
        try {
            return call();
        } catch (...) {
            return decltype(call()){};
        }
    };
}

} // namespace corvask
