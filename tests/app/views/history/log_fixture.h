/*
 * Constructing a LogRepo runs git commands that build one fixed history and leaves the hashes a
 * test needs in its fields. The steps depend on their order: a commit lands on the branch checked
 * out last, and each tag names the commit made just before it. The two merged branches touch
 * different files, so the merge meets no conflict.
 */
#pragma once

#include "app/model/history_fixture.h"

#include <QStringList>

namespace corvask::testing {

// main: a tagged root, a merged topic branch, a commit whose subject says "fix" twice, and one written
// with Claude Code, tagged v1.0 and pushed to origin/main; the checked-out branch "feature" is three
// commits ahead of main.
struct LogRepo {
    TempRepo repo;
    QString root;
    QString merge;
    QString fix;
    QString agent;
    QStringList feature; // newest first

    LogRepo() {
        root = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Initial commit"));
        repo.git({QStringLiteral("tag"), QStringLiteral("v0.1")});
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("topic")});
        repo.commitFile(QStringLiteral("t.txt"), "t\n", QStringLiteral("Start the topic"));
        repo.commitFile(QStringLiteral("t.txt"), "tt\n", QStringLiteral("Finish the topic"));
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Add the readme"));
        repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-ff"),
                  QStringLiteral("-m"), QStringLiteral("Merge branch 'topic'"), QStringLiteral("topic")});
        // The merge went through git(), not commitFile(), so its hash is read from HEAD before the
        // next commit moves it.
        merge = repo.head();
        fix = repo.commitFile(QStringLiteral("c.txt"), "c\n",
                              QStringLiteral("Fix the parser's fix-up of dates"));
        agent = repo.commitFile(QStringLiteral("d.txt"), "d\n",
                                QStringLiteral("Teach the log to name agents\n\nCo-authored-by: Claude "
                                               "<noreply@anthropic.com>"));
        repo.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
        // Writing the remote-tracking ref directly makes main look pushed without a remote or a
        // fetch.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"),
                  QStringLiteral("main")});
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("feature")});
        // Each subject is also the file's content, so every commit has a change to record;
        // prepending leaves "Finish the feature" at index 0.
        for (const char* subject : {"Start the feature", "Grow the feature", "Finish the feature"})
            feature.prepend(repo.commitFile(QStringLiteral("f.txt"), subject, QString::fromUtf8(subject)));
    }
};

} // namespace corvask::testing
