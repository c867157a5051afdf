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

    // A large folder is shared out over every part by its names, so that one folder's changes are
    // read side by side; each file is still read once: names that a glob would read as patterns, a
    // name the others only go on from, a name going on past ASCII, a folder inside, and a tracked
    // file gone from the work tree, which no listing of the folder shows.
    void aLargeFolderGoesToEveryPart() {
        TempRepo repo;
        const QString big = QStringLiteral("we*ird[1]");
        QStringList files;
        for (int i = 0; i < 300; ++i)
            files.append(big + QStringLiteral("/a?b%1.txt").arg(i));
        files += {big + QStringLiteral("/a?b"),
                  big + QStringLiteral("/a?b\u00e9.txt"),
                  big + QStringLiteral("/a?b5/inner.txt"),
                  big + QStringLiteral("/gone.txt"),
                  QStringLiteral("b/two.txt"),
                  QStringLiteral("c/three.txt"),
                  QStringLiteral("d/four.txt"),
                  QStringLiteral("top.txt")};
        for (const QString& file : files)
            repo.write(file, "text\n");
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        repo.commit();
        QVERIFY(QFile::remove(repo.file(big + QStringLiteral("/gone.txt"))));
        QStringList whole = tracked(repo);
        QCOMPARE(whole.size(), files.size());
        whole.sort();

        for (const int count : {2, 4}) {
            const QList<QStringList> shards = WorkTreeShards::split(repo.path(), count, 0);
            QCOMPARE(shards.size(), count + 1);
            QStringList joined;
            for (qsizetype part = 0; part < shards.size(); ++part) {
                const QStringList held = tracked(repo, shards[part]);
                if (part < count) {
                    const auto inBig = std::count_if(held.cbegin(), held.cend(), [&](const QString& path) {
                        return path.startsWith(big + QLatin1Char('/'));
                    });
                    QVERIFY2(inBig >= 300 / count / 3, qPrintable(QString::number(part)));
                }
                joined += held;
            }
            joined.sort();
            QCOMPARE(joined, whole);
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
