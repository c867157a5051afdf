#pragma once

#include <QString>

namespace corvask {
class FileChanges;
class RepositoryState;
} // namespace corvask

namespace corvask::testing {

// Counts the loads a model begins, by its isLoading turning true.
class LoadCounter {
  public:
    explicit LoadCounter(RepositoryState& model);
    int count = 0;
};

// The model's changed file at the path; a test that asks for a missing one stops.
FileChanges changedFile(const RepositoryState& model, const QString& path);

} // namespace corvask::testing
