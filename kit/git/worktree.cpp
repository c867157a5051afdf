/*
 * Turns git's porcelain worktree list into Worktree values, and takes such values to JSON and
 * back. An absent head or branch is left out of the JSON and read back as absent, so a value
 * survives the round trip. The hash takes in the same fields as the defaulted equality, which
 * equal values need to have equal hashes.
 */
#include "kit/git/worktree.h"

#include "kit/optional_hash.h"

#include <QJsonValue>

#include <utility>

namespace corvask {

QString Worktree::name() const {
    // The part after the last slash: "/work/app" gives "app", and a path ending in a slash gives
    // an empty name.
    return path.section(QLatin1Char('/'), -1);
}

QList<Worktree> Worktree::parseList(QStringView text) {
    QList<Worktree> result;
    // The entry being read, once its "worktree" line has come.
    Worktree current;
    bool reading = false;
    // Runs at an empty line, at the next "worktree" line and after the last line; `reading` keeps
    // an entry from being added twice.
    const auto finish = [&] {
        if (reading) result.append(std::exchange(current, Worktree()));
        reading = false;
    };
    // With -z, lines end in a zero byte, and a line break can be part of a path.
    const char16_t end = text.contains(u'\0') ? u'\0' : u'\n';
    for (const QStringView line : text.tokenize(end)) {
        if (line.isEmpty()) {
            finish();
            continue;
        }
        qsizetype start = 0;
        while (start < line.size() && line[start] == u' ')
            ++start;
        // Only the first space after the key divides the line, so "worktree /a b" gives the path
        // "/a b". A line without a space, such as "detached", has an empty value.
        qsizetype end = line.indexOf(u' ', start);
        if (end < 0) end = line.size();
        const QStringView key = line.sliced(start, end - start);
        const QStringView value = end < line.size() ? line.sliced(end + 1) : QStringView();
        if (key == u"worktree") {
            finish();
            reading = true;
            current.path = value.toString();
            // finish() has just added the entry before, so the result is empty only for the first
            // one.
            current.isMain = result.isEmpty();
        } else if (!reading) {
            continue;
        } else if (key == u"HEAD") {
            current.head = value.toString();
        } else if (key == u"branch") {
            // "refs/heads/" is 11 characters long: "refs/heads/topic/a" becomes "topic/a", while
            // any other ref keeps its full name.
            current.branch = (value.startsWith(u"refs/heads/") ? value.sliced(11) : value).toString();
        } else if (key == u"locked") {
            current.isLocked = true;
        } else if (key == u"prunable") {
            current.isPrunable = true;
        }
    }
    finish();
    return result;
}

QJsonObject Worktree::toJson() const {
    QJsonObject object{{QStringLiteral("path"), path},
                       {QStringLiteral("isMain"), isMain},
                       {QStringLiteral("isLocked"), isLocked},
                       {QStringLiteral("isPrunable"), isPrunable}};
    if (head) object.insert(QStringLiteral("head"), *head);
    if (branch) object.insert(QStringLiteral("branch"), *branch);
    return object;
}

std::optional<Worktree> Worktree::fromJson(const QJsonObject& object) {
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue isMain = object.value(QStringLiteral("isMain"));
    const QJsonValue isLocked = object.value(QStringLiteral("isLocked"));
    const QJsonValue isPrunable = object.value(QStringLiteral("isPrunable"));
    if (!path.isString() || !isMain.isBool() || !isLocked.isBool() || !isPrunable.isBool())
        return std::nullopt;
    Worktree worktree;
    worktree.path = path.toString();
    worktree.isMain = isMain.toBool();
    worktree.isLocked = isLocked.toBool();
    worktree.isPrunable = isPrunable.toBool();
    for (auto [key, field] : {std::pair(QStringLiteral("head"), &worktree.head),
                              std::pair(QStringLiteral("branch"), &worktree.branch)}) {
        const QJsonValue value = object.value(key);
        // A missing or null key leaves the field absent; any other type makes the whole object
        // unreadable.
        if (value.isString())
            *field = value.toString();
        else if (!value.isUndefined() && !value.isNull())
            return std::nullopt;
    }
    return worktree;
}

size_t qHash(const Worktree& worktree, size_t seed) {
    return qHashMulti(seed, worktree.path, qHashOptional(worktree.head), qHashOptional(worktree.branch),
                      worktree.isMain, worktree.isLocked, worktree.isPrunable);
}

} // namespace corvask
