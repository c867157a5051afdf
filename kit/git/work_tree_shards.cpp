#include "kit/git/work_tree_shards.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>

#include <algorithm>
#include <array>
#include <dirent.h>
#include <limits>
#include <numeric>
#include <optional>
#include <sys/stat.h>

namespace corvask {

namespace {

// A folder with fewer entries than this is given to one part whole.
constexpr qsizetype leastSplitFolder = 128;
// How many of a folder's names are read to share it out: the order a folder lists its entries in is
// no order of names (on ext4, their hashes'), so the first ones stand for all, and reading every
// name of a large tree would take longer than the gits it shares the work out to.
constexpr qsizetype sampledNames = 256;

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

// What one folder (relative to the root) holds: its folders, links and the git folder left out, and
// the names of its entries, up to `names` of them (then its folders are not all known).
struct Listing {
    QStringList folders;
    QStringList names;
};

Listing list(const QString& root, const QString& folder, qsizetype names = sampledNames) {
    Listing listing;
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? root : root + QLatin1Char('/') + folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return listing;
    while (const dirent* entry = listing.names.size() < names ? ::readdir(dir) : nullptr) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        const QString decoded = QFile::decodeName(name);
        listing.names.append(decoded);
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::lstat((path + '/' + name).constData(), &status) == 0 && S_ISDIR(status.st_mode);
        }
        if (!isFolder || (folder.isEmpty() && name == ".git")) continue;
        listing.folders.append(folder.isEmpty() ? decoded : folder + QLatin1Char('/') + decoded);
    }
    ::closedir(dir);
    listing.folders.sort();
    return listing;
}

QString literal(const QString& magic, const QString& path) {
    return QStringLiteral(":(") + magic + QStringLiteral(")") + path;
}

// The text as a glob pattern that matches only itself.
QString globLiteral(QStringView text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\') escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

// Names of a folder that start alike: those that go on from `prefix`, or (`exact`) the one that is it.
// In sorted names, a cell is the run [begin, end).
struct Cell {
    QString prefix;
    bool exact = false;
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

// The characters after a cell's prefix, one cell for each; a surrogate pair is one character.
QList<Cell> refined(const Cell& cell, const QStringList& names) {
    QList<Cell> children;
    const qsizetype at = cell.prefix.size();
    for (qsizetype i = cell.begin; i < cell.end; ++i) {
        const QString& name = names[i];
        const qsizetype length = name.size() == at                                       ? 0
                                 : name.at(at).isHighSurrogate() && name.size() > at + 1 ? 2
                                                                                         : 1;
        const QStringView next = QStringView(name).sliced(at, length);
        if (children.isEmpty() || children.last().exact != (length == 0) ||
            QStringView(children.last().prefix).sliced(at) != next)
            children.append(Cell{name.first(at + length), length == 0, i, i});
        children.last().end = i + 1;
    }
    return children;
}

// A large folder shared out by how its names start: cells of names, split where they are many, in
// order, in runs of about a part's share. Each run but the last is a part's, as glob patterns; the
// rest of the folder (the last run, and whatever no listing showed) is one part's, the folder with
// every run left out.
std::optional<QList<QStringList>> splitFolder(const QString& folder, QStringList names, int count) {
    if (names.size() < leastSplitFolder) return std::nullopt;
    names.sort();
    const qsizetype share = names.size() / count;
    // The names' common start first; then the largest cell split, as long as one is large.
    const QString& first = names.first();
    qsizetype common = first.size();
    for (const QString& name : std::as_const(names)) {
        qsizetype same = 0;
        while (same < common && same < name.size() && name.at(same) == first.at(same))
            ++same;
        common = same;
    }
    if (common > 0 && first.at(common - 1).isHighSurrogate()) --common;
    QList<Cell> cells{Cell{first.first(common), false, 0, names.size()}};
    while (cells.size() < 16 * count) {
        const auto largest = std::max_element(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return (a.exact ? 0 : a.size()) < (b.exact ? 0 : b.size());
        });
        if (largest->exact || largest->size() <= share / 2) break;
        const QList<Cell> children = refined(*largest, names);
        const qsizetype place = largest - cells.begin();
        cells.removeAt(place);
        for (qsizetype i = 0; i < children.size(); ++i)
            cells.insert(place + i, children[i]);
    }

    const QString start = globLiteral(folder) + QLatin1Char('/');
    QList<QStringList> runs;
    QStringList patterns;
    qsizetype held = 0;
    // Cells of one start that differ in a last ASCII character share one pattern.
    QString parent;
    QString characters;
    const auto flush = [&] {
        if (characters.isEmpty()) return;
        const QString pattern =
            start + globLiteral(parent) + QLatin1Char('[') + characters + QStringLiteral("]*");
        patterns.append(pattern);
        characters.clear();
    };
    for (const Cell& cell : std::as_const(cells)) {
        if (runs.size() == count - 1) break;
        const QChar last = cell.prefix.isEmpty() ? QChar() : cell.prefix.back();
        if (!cell.exact && !cell.prefix.isEmpty() && last.unicode() < 128) {
            const QString above = cell.prefix.chopped(1);
            if (above != parent) flush();
            parent = above;
            characters += QLatin1Char('\\') + last;
        } else {
            flush();
            patterns.append(start + globLiteral(cell.prefix) +
                            (cell.exact ? QString() : QStringLiteral("*")));
        }
        held += cell.size();
        if (held >= share) {
            flush();
            runs.append(std::exchange(patterns, {}));
            held = 0;
        }
    }
    if (runs.isEmpty()) return std::nullopt;
    return runs;
}

} // namespace

QList<QStringList> WorkTreeShards::split(const QString& root, int count, qint64 leastIndex) {
    if (count < 2 || QFileInfo(indexPath(root)).size() < leastIndex) return {};
    // Folders a level down at a time, until there are enough to share out; a folder without
    // folders inside stays as it is.
    QStringList folders = list(root, QString()).folders;
    QHash<QString, QStringList> names;
    for (int depth = 1; depth < 3 && folders.size() < count; ++depth) {
        QStringList deeper;
        for (const QString& folder : std::as_const(folders)) {
            Listing inside = list(root, folder, std::numeric_limits<qsizetype>::max());
            if (inside.folders.isEmpty()) {
                deeper.append(folder);
                names.insert(folder, std::move(inside.names));
            } else {
                deeper += inside.folders;
            }
        }
        if (deeper == folders) break;
        folders = deeper;
    }
    for (const QString& folder : std::as_const(folders))
        if (!names.contains(folder)) names.insert(folder, list(root, folder).names);

    // A large folder goes to every part, a group of its names each, so that the changes of one
    // folder are read side by side; the others go whole to the part holding the fewest entries.
    QList<QStringList> shards(count);
    QList<qsizetype> held(count, 0);
    QStringList rest;
    int turn = 0;
    for (const QString& folder : std::as_const(folders)) {
        rest.append(literal(QStringLiteral("exclude,literal"), folder));
        const QStringList& inside = names.value(folder);
        if (const std::optional<QList<QStringList>> runs = splitFolder(folder, inside, count)) {
            // The folder with its runs left out goes to the part after the last run's.
            const int remainder = (turn + int(runs->size())) % count;
            for (qsizetype run = 0; run < runs->size(); ++run) {
                QStringList& shard = shards[(turn + int(run)) % count];
                for (const QString& pattern : runs->at(run)) {
                    shard.append(literal(QStringLiteral("glob"), pattern));
                    shards[remainder].append(literal(QStringLiteral("exclude,glob"), pattern));
                }
            }
            shards[remainder].append(literal(QStringLiteral("literal"), folder));
            for (qsizetype& part : held)
                part += inside.size() / count;
            ++turn;
            continue;
        }
        const auto lightest = std::min_element(held.begin(), held.end());
        *lightest += std::max<qsizetype>(1, inside.size());
        shards[lightest - held.begin()].append(literal(QStringLiteral("literal"), folder));
    }
    // A part with no folder of its own would read the whole tree.
    const bool everyPartHolds = std::all_of(shards.cbegin(), shards.cend(), [](const QStringList& shard) {
        return std::any_of(shard.cbegin(), shard.cend(), [](const QString& pathspec) {
            return !pathspec.startsWith(QLatin1String(":(exclude"));
        });
    });
    if (!everyPartHolds) return {};
    // Files beside the folders: at the top, or in a folder that was looked into.
    shards.append(rest);
    return shards;
}

} // namespace corvask
