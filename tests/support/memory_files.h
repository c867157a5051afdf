#pragma once

#include "kit/terminalstyle/config_files.h"

#include <QHash>
#include <memory>

namespace corvask::testing {

// Files held in memory for readers that take a TextReader; counts how often each path is asked for.
class MemoryFiles {
  public:
    explicit MemoryFiles(QHash<QString, QString> files);

    // Reads from these files; absent for any other path. Valid while this object lives.
    TextReader reader() const;
    // How often each path was asked for, missing ones included.
    const QHash<QString, int>& reads() const { return *counts; }

  private:
    QHash<QString, QString> files;
    std::shared_ptr<QHash<QString, int>> counts = std::make_shared<QHash<QString, int>>();
};

} // namespace corvask::testing
