#include "kit/git/work_tree_shards.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

using namespace corvask;
using namespace corvask::testing;

namespace {

QStringList tracked(const TempRepo& repo, const QStringList& pathspecs = {}) {
    QStringList arguments{QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--")};
    return repo.git(arguments + pathspecs).split(QChar(0), Qt::SkipEmptyParts);
}

} // namespace

class WorkTreeShardsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The parts hold every tracked file once: files at the top and beside looked-into folders, folders
    // whose names a pathspec would read as patterns or magic, hidden ones, a link to a folder, a
    // linked worktree's tree.
    void thePartsHoldEveryTrackedFileOnce() {
        TempRepo repo;
        const QStringList files{QStringLiteral("top.txt"),
                                QStringLiteral("src/beside.txt"),
                                QStringLiteral("src/a/one.txt"),
                                QStringLiteral("src/b/two.txt"),
                                QStringLiteral("src/c/d/three.txt"),
                                QStringLiteral("src/c/e/eight.txt"),
                                QStringLiteral("src/c/nine.txt"),
                                QStringLiteral("we*ird[1]/four.txt"),
                                QStringLiteral(":(top)x/five.txt"),
                                QStringLiteral(".hidden/six.txt"),
                                QStringLiteral("with space/seven.txt")};
        for (const QString& file : files)
            repo.write(file, "text\n");
        QVERIFY(QFile::link(QStringLiteral("src/a"), repo.file(QStringLiteral("link"))));
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        repo.commit();
        const QStringList whole = tracked(repo);
        QCOMPARE(whole.size(), files.size() + 1);

        const QString linked = repo.path() + QStringLiteral("-linked");
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), linked});
        const auto removeLinked = qScopeGuard([&] { QDir(linked).removeRecursively(); });
        for (const QString& root : {repo.path(), linked}) {
            // Parts of the top folders, of those a level down, and of those two levels down.
            for (const int count : {2, 4, 7, 8}) {
                const QList<QStringList> shards = WorkTreeShards::split(root, count, 0);
                QCOMPARE(shards.size(), count + 1);
                QStringList joined;
                for (const QStringList& shard : shards)
                    joined += Repository(root)
                                  .git
                                  .run(QStringList{QStringLiteral("ls-files"), QStringLiteral("-z"),
                                                   QStringLiteral("--")} +
                                       shard)
                                  .split(QChar(0), Qt::SkipEmptyParts);
                joined.sort();
                QStringList expected = whole;
                expected.sort();
                QCOMPARE(joined, expected);
            }
        }
    }

    // A small index, or a tree with too few folders, is read by one git.
    void aSmallTreeIsNotSplit() {
        TempRepo repo;
        repo.write(QStringLiteral("a/one.txt"), "text\n");
        repo.write(QStringLiteral("b/two.txt"), "text\n");
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        repo.commit();
        QCOMPARE(WorkTreeShards::split(repo.path(), 4), QList<QStringList>());
        QCOMPARE(WorkTreeShards::split(repo.path(), 4, 0), QList<QStringList>());
        QCOMPARE(WorkTreeShards::split(repo.path(), 2, 0).size(), 3);
    }
};

CORVASK_TEST_MAIN(WorkTreeShardsTest)
#include "test_work_tree_shards.moc"
