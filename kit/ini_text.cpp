/*
 * Converts INI text to a map and back through a file in a temporary folder, because QSettings
 * works on files. The folder is removed when the call returns. On failure decode gives an empty
 * map, while encode throws.
 */
#include "kit/ini_text.h"

#include "kit/error.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace corvask {

namespace {

// A fresh name each time: QSettings keeps parsed files in a cache of its own, keyed by name.
QString temporaryName(const QTemporaryDir& folder) {
    // Atomic, so calls on several threads still get different names.
    static QAtomicInteger<quint64> counter;
    return folder.filePath(QStringLiteral("settings-%1.ini").arg(counter.fetchAndAddRelaxed(1)));
}

} // namespace

QVariantMap IniText::decode(const QByteArray& text) {
    QTemporaryDir folder;
    if (!folder.isValid()) return {};
    const QString name = temporaryName(folder);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return {};
    // Closing flushes the buffered text to disk before QSettings reads it.
    file.close();
    QVariantMap values;
    const QSettings settings(name, QSettings::IniFormat);
    // allKeys includes the group, as in "window/size", so the map stays flat.
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

QByteArray IniText::encode(const QVariantMap& values) {
    QTemporaryDir folder;
    if (!folder.isValid()) throw PlainError(QStringLiteral("no temporary folder: ") + folder.errorString());
    const QString name = temporaryName(folder);
    {
        QSettings settings(name, QSettings::IniFormat);
        for (auto value = values.begin(); value != values.end(); ++value)
            settings.setValue(value.key(), value.value());
        // setValue changes memory only; sync writes the file now, so that status can report a
        // failed write.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw PlainError(QStringLiteral("the settings could not be written in %1").arg(folder.path()));
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) throw PlainError(file.errorString());
    return file.readAll();
}

} // namespace corvask
