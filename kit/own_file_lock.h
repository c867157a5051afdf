#pragma once

#include <QString>

#include <chrono>

namespace corvask {

// The lock that instances of the program on one home take around a read, merge and write of a kept
// file, so that no two of them write it from what they read at once: an advisory lock (flock) on
// <path>.flock beside the file, made as a regular file readable by the user alone (not <path>.lock,
// where QSettings keeps a lock of its own whose file must not stay). It ends with this object, or
// with the process that holds it, a killed one too. It waits, so it is for the pool only.
class OwnFileLock {
  public:
    // Waits up to `patience` for another instance to let go. Throws PlainError naming the file when
    // that one holds it longer (a stopped process), or when the lock file cannot be made.
    explicit OwnFileLock(const QString& path, std::chrono::milliseconds patience = std::chrono::seconds(10));
    ~OwnFileLock();
    OwnFileLock(const OwnFileLock&) = delete;
    OwnFileLock& operator=(const OwnFileLock&) = delete;

  private:
    int fd = -1;
};

} // namespace corvask
