/*
 * Reads one conflicted file and decodes it strictly before ConflictText parses it.
 */
#include "app/model/conflict_file.h"

#include "kit/git/bounded_file.h"

#include <QStringDecoder>

namespace corvask {

namespace {
// Conflicted files are repository content: larger ones get no text.
constexpr qint64 conflictTextLimit = 16 << 20;
} // namespace

std::optional<ConflictText> readConflictText(const QString& worktree, const QString& path) {
    // Asks for one byte past the limit, so a file of exactly 16777216 bytes passes and a longer
    // one is told apart.
    const std::optional<QByteArray> bytes =
        BoundedFile::read(worktree + QLatin1Char('/') + path, conflictTextLimit + 1, false);
    if (!bytes || bytes->size() > conflictTextLimit) return std::nullopt;
    // Stateless makes a sequence cut off at the end an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return ConflictText(text);
}

} // namespace corvask
