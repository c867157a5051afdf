#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace corvask {

// Holds a folder by its identity rather than its path, so that once the folder is renamed or moved
// (within its file system) its new path can still be told. Copies share the one descriptor.
class FolderAnchor {
  public:
    // An anchor that holds nothing when the folder cannot be opened.
    FolderAnchor() = default;
    explicit FolderAnchor(const QString& folder);

    // Where the folder is now; absent when it was deleted or nothing is held.
    std::optional<QString> currentPath() const;

  private:
    std::shared_ptr<const int> descriptor;
};

} // namespace corvask
