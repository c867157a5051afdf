#include "kit/git/work_tree_shards.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvask {

namespace {

// The index of the work tree's repository: in its .git folder, or where its .git file points.
QString indexPath(const QString& root) {
    const QString dotGit = root + QStringLiteral("/.git");
    const QFileInfo info(dotGit);
    if (info.isDir()) return dotGit + QStringLiteral("/index");
    QFile link(dotGit);
    if (!link.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = link.readLine(4096).trimmed();
    if (!line.startsWith("gitdir: ")) return {};
    const QString gitDir = QFile::decodeName(line.mid(8));
    return QDir(root).absoluteFilePath(gitDir) + QStringLiteral("/index");
}

// The folders right below `folder` (relative to the root), links and the git folder left out.
QStringList foldersIn(const QString& root, const QString& folder) {
    const QDir dir(folder.isEmpty() ? root : root + QLatin1Char('/') + folder);
    QStringList found;
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        if (folder.isEmpty() && name == u".git") continue;
        found.append(folder.isEmpty() ? name : folder + QLatin1Char('/') + name);
    }
    return found;
}

QString literal(const QString& magic, const QString& path) {
    return QStringLiteral(":(") + magic + QStringLiteral(")") + path;
}

} // namespace

QList<QStringList> WorkTreeShards::split(const QString& root, int count, qint64 leastIndex) {
    if (count < 2 || QFileInfo(indexPath(root)).size() < leastIndex) return {};
    // Folders a level down at a time, until there are enough to share out; a folder without
    // folders inside stays as it is.
    QStringList folders = foldersIn(root, QString());
    for (int depth = 1; depth < 3 && folders.size() < count; ++depth) {
        QStringList deeper;
        for (const QString& folder : std::as_const(folders)) {
            const QStringList inside = foldersIn(root, folder);
            if (inside.isEmpty())
                deeper.append(folder);
            else
                deeper += inside;
        }
        if (deeper == folders) break;
        folders = deeper;
    }
    if (folders.size() < count) return {};
    QList<QStringList> shards(count);
    QStringList rest;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        shards[i % count].append(literal(QStringLiteral("literal"), folders[i]));
        rest.append(literal(QStringLiteral("exclude,literal"), folders[i]));
    }
    // Files beside the folders: at the top, or in a folder that was looked into.
    shards.append(rest);
    return shards;
}

} // namespace corvask
