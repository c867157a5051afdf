#pragma once

#include <QString>

namespace corvask {

// Tells whether another corvask runs on this home, whatever bus it is on (or none): each instance
// holds an advisory lock (flock) on a file in the data folder for its whole life, and the kernel lets
// go of it when the process ends, however it ends.
class InstanceLock {
  public:
    // The data folder's "instance.lock" unless another path is given.
    explicit InstanceLock(QString path = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting. False when another process holds it; true as well when the file
    // cannot be made (nothing is known of another instance then).
    bool hold();

  private:
    QString m_path;
    int m_fd = -1;
};

} // namespace corvask
