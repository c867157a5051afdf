#include "kit/git/bounded_file.h"
#include "kit/git/repository.h"

#include <QFileInfo>
#include <QSaveFile>

namespace corvask {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A line without the blanks and tabs around it; a trailing blank escaped with a backslash stays,
// so an escaped pattern is found again.
QByteArray trimmedLine(const QByteArray& line) {
    qsizetype start = 0, end = line.size();
    while (start < end && isBlank(line.at(start)))
        ++start;
    while (end > start && isBlank(line.at(end - 1))) {
        qsizetype backslashes = 0;
        while (end - 2 - backslashes >= start && line.at(end - 2 - backslashes) == '\\')
            ++backslashes;
        if (backslashes % 2 == 1) break;
        --end;
    }
    return line.mid(start, end - start);
}

} // namespace

void Repository::addToGitignore(const QString& pattern) const {
    // A line break would let one name add a second rule.
    if (pattern.contains(QLatin1Char('\n')) || pattern.contains(QLatin1Char('\r')))
        throw PlainError(QStringLiteral("An ignore pattern cannot hold a line break."));

    // Worked on as bytes, so a file in another encoding keeps every byte it had.
    const QString path = directory() + QStringLiteral("/.gitignore");
    QByteArray text;
    const QFileInfo info(path);
    // git reads no .gitignore through a link, and a cloned one may point at any file outside.
    if (info.isSymLink()) throw PlainError(QStringLiteral("%1 is a symbolic link.").arg(path));
    if (info.exists()) {
        if (!info.isFile()) throw PlainError(QStringLiteral("%1 is not a file.").arg(path));
        // Read without following a link or blocking, in case the file was replaced since the look above.
        constexpr qint64 sizeLimit = qint64(64) << 20;
        const std::optional<QByteArray> bytes = BoundedFile::read(path, sizeLimit + 1, false);
        if (!bytes) throw PlainError(QStringLiteral("Could not read %1.").arg(path));
        if (bytes->size() > sizeLimit) throw PlainError(QStringLiteral("%1 is too large.").arg(path));
        text = *bytes;
    }

    const QByteArray line = pattern.toUtf8();
    for (const QByteArray& existing : text.split('\n'))
        if (trimmedLine(existing) == line) return;
    if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
    text += line + '\n';

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw PlainError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

} // namespace corvask
