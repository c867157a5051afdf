/*
 * Lists a folder's entries with given extensions in natural order, as paths that start with the
 * folder as given.
 */
#include "kit/terminalstyle/scheme_files.h"

#include <QCollator>
#include <QDir>
#include <algorithm>

namespace corvask {

namespace {

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot does not start an extension: ".theme" has none, "a.tar.gz" has "gz".
    return dot > 0 ? name.sliced(dot + 1).toLower() : QString();
}

} // namespace

QStringList schemeFiles(const QString& folder, const QSet<QString>& extensions) {
    const QDir dir(folder);
    QStringList names;
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (extensions.contains(extensionOf(name))) names.append(name);

    // The C locale would compare code points alone, numbers and case included.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    // Puts "theme2" before "theme10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal here, so a stable sort is needed to keep their
    // listing order.
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

    QStringList files;
    files.reserve(names.size());
    for (const QString& name : names)
        files.append(dir.filePath(name));
    return files;
}

} // namespace corvask
