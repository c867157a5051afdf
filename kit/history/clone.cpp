/*
 * Proposes a folder name for a URL, and clones into a chosen folder after making its parents,
 * since git is run from the parent folder.
 */
#include "kit/history/clone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace corvask::Clone {

std::optional<QString> folderName(const QString& url) {
    QString text = url.trimmed();
    // Slashes go first, so that "app.git/" also loses its ".git".
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.endsWith(QLatin1String(".git"))) text.chop(4);
    QString last;
    // Splitting at colons too makes "host:app.git" give "app", where no slash precedes the name.
    for (const QStringView piece : QStringView(text).tokenize(u'/', Qt::SkipEmptyParts))
        for (const QStringView part : piece.tokenize(u':', Qt::SkipEmptyParts))
            last = part.toString();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")) return std::nullopt;
    return last;
}

Repository clone(const QString& url, const QString& destination) {
    const QString path = QDir::cleanPath(destination);
    const QString parent = QFileInfo(path).path();
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(parent).toStdString(), error);
    if (error)
        throw PlainError(QStringLiteral("Could not create the folder %1: %2.")
                             .arg(parent, QString::fromLocal8Bit(error.message())));
    // The "--" keeps a URL that starts with a dash from being read as an option.
    Git(parent).run({QStringLiteral("clone"), QStringLiteral("--quiet"), QStringLiteral("--"), url, path});
    return Repository(path);
}

} // namespace corvask::Clone
