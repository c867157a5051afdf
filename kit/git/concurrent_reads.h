#pragma once

#include <QException>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace corvask {

// Runs reads on Qt's global pool, the one kit uses for work of its own inside a call, and hands
// their results over in the order they are taken; the first failure in that order is kept and
// rethrown by finish(), after every read has ended. A read not started yet when it is taken runs on
// the taking thread, so a full pool never deadlocks.
class ConcurrentReads {
  public:
    template <typename Function> static auto start(Function function) {
        return QtConcurrent::run(std::move(function));
    }

    template <typename T> T take(QFuture<T>& read) {
        try {
            return read.result();
        } catch (const QUnhandledException& wrapped) {
            // The pool wraps what is not a QException; the caller gets the original back.
            if (!failure) failure = wrapped.exception() ? wrapped.exception() : std::current_exception();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        return T{};
    }

    void finish() const {
        if (failure) std::rethrow_exception(failure);
    }

  private:
    std::exception_ptr failure;
};

} // namespace corvask
