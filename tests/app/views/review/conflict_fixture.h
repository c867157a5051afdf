#pragma once

#include "kit/git/git_error.h"
#include "support/temp_repo.h"

#include <QStringList>

namespace corvask::testing {

// Runs git where a stop at conflicts is the point.
inline void gitStops(const TempRepo& repo, const QStringList& arguments) {
    try {
        repo.git(arguments);
    } catch (const GitError&) {
    }
}

// main and topic both changed the files from one base; topic is merged into main, stopping at a
// conflict in each file.
inline void stopMerge(TempRepo& repo, const QStringList& files = {QStringLiteral("a.txt")}) {
    for (const QString& file : files)
        repo.commitFile(file, "base\n");
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"), QStringLiteral("topic")});
    for (const QString& file : files)
        repo.commitFile(file, "topic\n");
    repo.checkout(QStringLiteral("main"));
    for (const QString& file : files)
        repo.commitFile(file, "main\n");
    gitStops(repo, {QStringLiteral("merge"), QStringLiteral("topic")});
}

// topic's two commits are rebased onto main, stopping at the first; gives that commit's hash.
inline QString stopRebase(TempRepo& repo) {
    repo.commitFile(QStringLiteral("a.txt"), "a\n");
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"), QStringLiteral("topic")});
    const QString first = repo.commitFile(QStringLiteral("a.txt"), "topic\n");
    repo.commitFile(QStringLiteral("b.txt"), "b\n");
    repo.checkout(QStringLiteral("main"));
    repo.commitFile(QStringLiteral("a.txt"), "main\n");
    repo.checkout(QStringLiteral("topic"));
    gitStops(repo, {QStringLiteral("rebase"), QStringLiteral("main")});
    return first;
}

inline void stopCherryPick(TempRepo& repo) {
    repo.commitFile(QStringLiteral("a.txt"), "a\n");
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"), QStringLiteral("topic")});
    const QString picked = repo.commitFile(QStringLiteral("a.txt"), "topic\n");
    repo.checkout(QStringLiteral("main"));
    repo.commitFile(QStringLiteral("a.txt"), "main\n");
    gitStops(repo, {QStringLiteral("cherry-pick"), picked});
}

inline void stopRevert(TempRepo& repo) {
    repo.commitFile(QStringLiteral("a.txt"), "a\n");
    const QString reverted = repo.commitFile(QStringLiteral("a.txt"), "b\n");
    repo.commitFile(QStringLiteral("a.txt"), "c\n");
    gitStops(repo, {QStringLiteral("revert"), QStringLiteral("--no-edit"), reverted});
}

} // namespace corvask::testing
