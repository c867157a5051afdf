#include "kit/history/rebase_state.h"

#include "kit/git/bounded_file.h"

#include <QStringDecoder>

namespace corvask {

std::optional<QString> readStateFile(const QString& name, const QString& folder) {
    // Names, hashes and counts: a larger file is not git's.
    constexpr qint64 sizeLimit = 1 << 20;
    const std::optional<QByteArray> bytes =
        BoundedFile::readWhole(folder + QLatin1Char('/') + name, sizeLimit);
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return text.trimmed();
}

} // namespace corvask
