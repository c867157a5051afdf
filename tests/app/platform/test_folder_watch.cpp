/*
 * Runs FolderWatch against real temporary folders to check which folders get a watch, which paths
 * the changed signal carries, and what a queue overflow or a missing root leads to. Each test
 * hands the watch a list of roots and a predicate that returns true for folders to skip, then
 * calls waitUntilReady before it relies on the watches. Changes arrive as batches of paths, so the
 * tests collect them with a signal spy and poll while the event loop runs.
 */
#include "app/platform/folder_watch.h"
#include "support/file_tree.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <fcntl.h>
#include <unistd.h>

using namespace corvask;
using namespace corvask::testing;

class FolderWatchTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void watchesEveryFolderButSkippedTrees() {
        FileTree tree;
        for (const char* file :
             {"src/a/b/x.c", "node_modules/dep/lib/y.js", ".git/objects/ab/cd", ".git/refs/heads/main"})
            tree.write(QString::fromUtf8(file), "x");
        // The link leads to a folder that is watched under its real path; the link's own path must
        // get no second watch.
        QVERIFY(QFile::link(tree.path(QStringLiteral("src")), tree.path(QStringLiteral("link"))));
        FolderWatch watch({tree.path()}, [](const QString& folder) {
            return folder.endsWith(QLatin1String("/node_modules")) ||
                   folder.endsWith(QLatin1String("/objects"));
        });
        QVERIFY(watch.isValid());
        watch.waitUntilReady();
        QVERIFY(watch.isReady());
        for (const char* folder : {"", "src", "src/a", "src/a/b", ".git", ".git/refs", ".git/refs/heads"})
            QVERIFY2(watch.isWatching(tree.path(QString::fromUtf8(folder))), folder);
        for (const char* folder :
             {"node_modules", "node_modules/dep", ".git/objects", ".git/objects/ab", "link"})
            QVERIFY2(!watch.isWatching(tree.path(QString::fromUtf8(folder))), folder);
        // The seven are the root (the empty name), src, src/a, src/a/b, .git, .git/refs and
        // .git/refs/heads. An exact count also catches a watch on something that neither list
        // names.
        QCOMPARE(watch.watchCount(), 7);
    }

    void reportsFullPathsOnTheMainThread() {
        FileTree tree;
        tree.write(QStringLiteral("sub/old.txt"), "x");
        FolderWatch watch({tree.path()}, [](const QString&) { return false; });
        watch.waitUntilReady();
        QSignalSpy batches(&watch, &FolderWatch::changed);
        tree.write(QStringLiteral("sub/new.txt"), "x");
        QVERIFY(QFile::remove(tree.path(QStringLiteral("sub/old.txt"))));
        QStringList seen;
        // The creation and the removal may come in separate batches, so each poll adds to what was
        // seen before. The removal happened last; once it is in, the new file must be there too.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QList<QVariant>& batch : std::as_const(batches))
                    seen << batch.first().toStringList();
                // Emptied after reading, so the next poll does not add the same batches again.
                batches.clear();
                return seen.contains(tree.path(QStringLiteral("sub/old.txt")));
            }(),
            20000);
        QVERIFY(seen.contains(tree.path(QStringLiteral("sub/new.txt"))));
    }

    void anOverflowOfTheQueueCountsAsAChangeOfTheRoot() {
        FileTree tree;
        FolderWatch watch({tree.path()}, [](const QString&) { return false; });
        watch.waitUntilReady();
        QSignalSpy batches(&watch, &FolderWatch::changed);
        // More events than the kernel queues (16384 by default) while nobody reads them.
        const QByteArray folder = QFile::encodeName(tree.path());
        // With a creation and a close event for each file, 9000 files make 18000 events, which is
        // more than 16384.
        for (int i = 0; i < 9000; ++i) {
            const QByteArray file = folder + "/f" + QByteArray::number(i);
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        // Its events are lost with the overflow; the walk after it finds the folder.
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("made/meanwhile")));
        QTRY_VERIFY_WITH_TIMEOUT(batches.count() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(watch.isWatching(tree.path(QStringLiteral("made/meanwhile"))), 20000);
        // The root may be in any of the batches, since events queued before the overflow can still
        // be reported by their own paths.
        bool sawRoot = false;
        for (const QList<QVariant>& batch : std::as_const(batches))
            sawRoot = sawRoot || batch.first().toStringList().contains(tree.path());
        QVERIFY(sawRoot);
    }

    void missingRootsAreSilent() {
        FolderWatch watch({QStringLiteral("/nonexistent/corvask/folder")},
                          [](const QString&) { return false; });
        watch.waitUntilReady();
        QCOMPARE(watch.watchCount(), 0);
    }
};

CORVASK_TEST_MAIN(FolderWatchTest)
#include "test_folder_watch.moc"
