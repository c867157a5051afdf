/*
 * Serves texts from a hash through a reader that counts each request before looking it up.
 */
#include "support/memory_files.h"

namespace corvask::testing {

MemoryFiles::MemoryFiles(QHash<QString, QString> files) : files(std::move(files)) {}

TextReader MemoryFiles::reader() const {
    return [this](const QString& path) -> std::optional<QString> {
        // Allowed in a const method because the counts sit behind a pointer.
        ++(*counts)[path];
        const auto found = files.constFind(path);
        return found == files.constEnd() ? std::nullopt : std::optional(*found);
    };
}

} // namespace corvask::testing
