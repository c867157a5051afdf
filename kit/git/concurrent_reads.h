#pragma once

#include <exception>
#include <future>

namespace corvask {

// Runs reads on threads of their own and hands their results over in the order they are taken; the
// first failure in that order is kept and rethrown by finish(), after every read has ended.
class ConcurrentReads {
  public:
    template <typename Function> static auto start(Function function) {
        return std::async(std::launch::async, std::move(function));
    }

    template <typename T> T take(std::future<T>& read) {
        try {
            return read.get();
        } catch (...) {
            if (!failure) failure = std::current_exception();
            return T{};
        }
    }

    void finish() const {
        if (failure) std::rethrow_exception(failure);
    }

  private:
    std::exception_ptr failure;
};

} // namespace corvask
