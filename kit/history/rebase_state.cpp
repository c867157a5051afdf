#include "kit/history/rebase_state.h"

#include <QFile>
#include <QStringDecoder>

namespace corvask {

std::optional<QString> readStateFile(const QString& name, const QString& folder) {
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text.trimmed();
}

} // namespace corvask
