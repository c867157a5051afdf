/*
 * Tests the recording of review rounds: a snapshot of the working state as a git tree, the changes
 * since such a tree, and the numbered refs that keep rounds. The path is snapshotTree, then
 * recordRound, which stores that tree in a commit under a ref prefix derived from the worktree
 * path, with changesSinceTree and deleteRounds working on the results. A snapshot must leave the
 * real index as it is and clean up its temporary one, also when it fails. The check for leftovers
 * relies on initTestCase having moved the temporary folder first.
 */
#include "kit/git/fnv1a.h"
#include "kit/git/repository.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// for-each-ref sorts by name, so two of these lists can be compared directly to see whether a ref
// was added or removed.
QStringList roundRefs(const TempRepo& repo) {
    return repo
        .git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
              QStringLiteral("refs/corvask/")})
        .split(u'\n', Qt::SkipEmptyParts);
}

// "<mode> <path>" per file of a tree, with each blob's content.
QStringList treeFiles(const TempRepo& repo, const QString& tree) {
    // An entry has the form path=content, such as "a.txt=a". The content is trimmed, so a final
    // line feed does not appear in the expected values.
    QStringList files;
    const QStringList lines =
        repo.git({QStringLiteral("ls-tree"), QStringLiteral("-r"), tree}).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // A line of ls-tree is mode, type and id with spaces between them, then a tab and the
        // path. Splitting at the tab first keeps a path with spaces in one piece.
        const QStringList parts = line.split(u'\t');
        const QString blob = parts[0].section(u' ', 2, 2);
        files << parts[1] + QLatin1Char('=') +
                     repo.git({QStringLiteral("cat-file"), QStringLiteral("blob"), blob}).trimmed();
    }
    return files;
}

// Looks for temporary indexes in two places: inside the corvask-* folders of the temporary folder
// and directly in it. The answer is an empty list when nothing was left behind.
QStringList leftoverIndexes() {
    QStringList found;
    for (const QString& folder :
         QDir(QDir::tempPath()).entryList({QStringLiteral("corvask-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (!QDir(QDir::tempPath() + QLatin1Char('/') + folder)
                 .entryList({QStringLiteral("corvask-index-*")})
                 .isEmpty())
            found << folder;
    found << QDir(QDir::tempPath()).entryList({QStringLiteral("corvask-index-*")});
    return found;
}

} // namespace

// The temporary folder is a member because it has to outlive all the slots: TMPDIR points into it
// until the end of the run.
class ReviewRoundsTest : public QObject {
    Q_OBJECT

    QTemporaryDir temporary;

  private Q_SLOTS:
    // A private temporary folder, so leftovers are ours alone to find.
    void initTestCase() {
        QVERIFY(temporary.isValid());
        // Qt Test runs initTestCase before the other slots, so they find the variable already set,
        // and so do the git processes that inherit the environment.
        qputenv("TMPDIR", temporary.path().toUtf8());
        // Proves that Qt picked the variable up. Otherwise leftoverIndexes would search the shared
        // folder and could find files of other processes.
        QCOMPARE(QDir::tempPath(), QDir(temporary.path()).canonicalPath());
    }

    void prefixNamesTheStandardizedPath() {
        const QString expected =
            QStringLiteral("refs/corvask/rounds/") + fnv1a(QStringLiteral("/x/repo")) + u'/';
        // A trailing slash, "/./", "/../" and a doubled slash are spellings of one path. Without
        // the same prefix for all of them, rounds recorded under one spelling would be missing
        // under another.
        for (const char* path : {"/x/repo", "/x/repo/", "/x/./repo", "/x/y/../repo", "//x/repo"})
            QCOMPARE(Repository::roundsRefPrefix(QString::fromUtf8(path)), expected);
        QVERIFY(Repository::roundsRefPrefix(QStringLiteral("/x/other")) != expected);
    }

    void snapshotHoldsTheWholeWorkingStateAndTouchesNothing() {
        TempRepo repo;
        repo.write(QStringLiteral(".gitignore"), "*.log\n");
        repo.write(QStringLiteral("kept.txt"), "kept\n");
        repo.write(QStringLiteral("edited.txt"), "old\n");
        repo.write(QStringLiteral("deleted.txt"), "gone\n");
        repo.write(QStringLiteral("staged.txt"), "old\n");
        repo.write(QStringLiteral("tracked.log"), "tracked\n");
        // The ignore rule covers *.log, so the file needs -f to become tracked. Once it is in
        // HEAD, its later edits belong to the snapshot in spite of the rule.
        repo.git({QStringLiteral("add"), QStringLiteral("-f"), QStringLiteral("tracked.log")});
        repo.commit();
        repo.write(QStringLiteral("tracked.log"), "tracked and edited\n");
        // Staged but ignored and not in HEAD: the snapshot starts from HEAD, so it stays out.
        repo.write(QStringLiteral("forced.log"), "forced\n");
        repo.git({QStringLiteral("add"), QStringLiteral("-f"), QStringLiteral("forced.log")});
        repo.write(QStringLiteral("edited.txt"), "new\n");
        repo.remove(QStringLiteral("deleted.txt"));
        repo.write(QStringLiteral("staged.txt"), "staged\n");
        repo.git({QStringLiteral("add"), QStringLiteral("staged.txt")});
        // This file has three versions: "old" in HEAD, "staged" in the index and this one on disk.
        // The snapshot must hold the one on disk.
        repo.write(QStringLiteral("staged.txt"), "beyond the index\n");
        repo.write(QStringLiteral("dir/untracked[1].txt"), "untracked\n");
        repo.write(QStringLiteral("noise.log"), "ignored\n");
        // The bytes of the index are kept for comparison, which is stricter than comparing the
        // status: a rewritten index with equal entries would be noticed as well.
        const QByteArray index = repo.read(QStringLiteral(".git/index"));
        const QString status = repo.git({QStringLiteral("status"), QStringLiteral("--porcelain=v1")});

        const QString tree = repo.repository().snapshotTree();
        // deleted.txt is missing from the list because it is gone from disk, and noise.log because
        // it is ignored and untracked. The bracketed name is taken literally.
        QCOMPARE(
            treeFiles(repo, tree),
            QStringList({QStringLiteral(".gitignore=*.log"), QStringLiteral("dir/untracked[1].txt=untracked"),
                         QStringLiteral("edited.txt=new"), QStringLiteral("kept.txt=kept"),
                         QStringLiteral("staged.txt=beyond the index"),
                         QStringLiteral("tracked.log=tracked and edited")}));
        QCOMPARE(repo.read(QStringLiteral(".git/index")), index);
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain=v1")}), status);
        QCOMPARE(leftoverIndexes(), QStringList());
        // Nothing changed: the same tree again.
        QCOMPARE(repo.repository().snapshotTree(), tree);
    }

    void snapshotInTheMiddleOfAConflict() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "base\n");
        repo.branch(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("a.txt"), "ours\n");
        repo.checkout(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("a.txt"), "theirs\n");
        repo.checkout(QStringLiteral("main"));
        // The merge is meant to fail. It leaves the index with several unmerged versions of a.txt,
        // and git cannot write a tree from an index in that state.
        QVERIFY_THROWS_EXCEPTION(GitError, repo.git({QStringLiteral("merge"), QStringLiteral("other")}));
        const QByteArray index = repo.read(QStringLiteral(".git/index"));
        repo.write(QStringLiteral("a.txt"), "resolved\n");
        QCOMPARE(treeFiles(repo, repo.repository().snapshotTree()),
                 QStringList{QStringLiteral("a.txt=resolved")});
        // The conflict is still recorded in the real index, so the merge can be finished as if no
        // snapshot had been taken, although the tree already holds the resolved text.
        QCOMPARE(repo.read(QStringLiteral(".git/index")), index);
        QCOMPARE(leftoverIndexes(), QStringList());
    }

    void snapshotWithoutCommits() {
        TempRepo repo;
        repo.write(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("b/c.txt"), "c\n");
        const QString tree = repo.repository().snapshotTree();
        QCOMPARE(treeFiles(repo, tree),
                 QStringList({QStringLiteral("a.txt=a"), QStringLiteral("b/c.txt=c")}));
        // Without a commit or a git add there is no index yet, and the snapshot must not create
        // one as a side effect.
        QVERIFY(!repo.exists(QStringLiteral(".git/index")));
        QCOMPARE(leftoverIndexes(), QStringList());
    }

    // An agent's fresh `git init` in a subfolder has no commit for the snapshot to point at: it is left
    // out, and the rest is recorded. A nested repository with commits is recorded by its commit.
    void nestedRepositories_data() {
        // The column "empty" lists the folders that become repositories without a commit;
        // "withCommits" adds one named full that has a commit. The odd names hold a space, a quote
        // and the syntax of a git pattern, which must be taken as plain text when the folders are
        // left out.
        QTest::addColumn<QStringList>("empty");
        QTest::addColumn<bool>("withCommits");
        QTest::newRow("empty") << QStringList{QStringLiteral("fresh")} << false;
        QTest::newRow("with commits") << QStringList() << true;
        QTest::newRow("several empty, deeper and oddly named, beside one with commits")
            << QStringList{QStringLiteral("fresh"), QStringLiteral("deep/inner"), QStringLiteral("it's new"),
                           QStringLiteral(":(glob)*")}
            << true;
    }
    void nestedRepositories() {
        QFETCH(QStringList, empty);
        QFETCH(bool, withCommits);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "changed\n");
        repo.write(QStringLiteral("deep/file.txt"), "f\n");
        for (const QString& folder : empty) {
            repo.git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--"), folder});
            // The file makes the folder more than a bare .git, yet it is absent from the expected
            // list: the nested repository is left out with its content.
            repo.write(folder + QStringLiteral("/inside.txt"), "i\n");
        }
        QStringList expected{QStringLiteral("100644 blob a.txt"),
                             QStringLiteral("100644 blob deep/file.txt")};
        if (withCommits) {
            repo.git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("full")});
            repo.write(QStringLiteral("full/x.txt"), "x\n");
            repo.git({QStringLiteral("-C"), QStringLiteral("full"), QStringLiteral("add"),
                      QStringLiteral("x.txt")});
            repo.git({QStringLiteral("-C"), QStringLiteral("full"), QStringLiteral("commit"),
                      QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("x")});
            // ls-tree sorts by path and "full" comes after "deep/file.txt", hence index 2. Mode
            // 160000 is how git records the commit of a nested repository in place of its files.
            expected.insert(2, QStringLiteral("160000 commit full"));
        }

        const Repository repository = repo.repository();
        const QString tree = repository.snapshotTree();
        const QString listing =
            repo.git({QStringLiteral("ls-tree"), QStringLiteral("-r"),
                      QStringLiteral("--format=%(objectmode) %(objecttype) %(path)"), tree});
        QCOMPARE(listing.split(u'\n', Qt::SkipEmptyParts), expected);
        // The listing has no ids, so the recorded commit is checked separately against the HEAD of
        // the nested repository.
        if (withCommits)
            QCOMPARE(repo.git({QStringLiteral("rev-parse"), tree + QStringLiteral(":full")}),
                     repo.git({QStringLiteral("-C"), QStringLiteral("full"), QStringLiteral("rev-parse"),
                               QStringLiteral("HEAD")}));
        QCOMPARE(repository.recordRound(tree, repo.path(), 0).number, 1);
        // The folders left out of the tree must be left out of the comparison too, or they would
        // show up as changes right after the snapshot.
        QVERIFY(repository.changesSinceTree(tree).isEmpty());
        QCOMPARE(leftoverIndexes(), QStringList());
    }

    void failedSnapshotRemovesItsIndex() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // The commit's tree object is missing, so filling the temporary index fails.
        const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
        // Git keeps a loose object in a folder named by the first two digits of its id, in a file
        // named by the rest; the id is split in this way to find the file.
        QVERIFY(
            QFile::remove(repo.file(QStringLiteral(".git/objects/%1/%2").arg(tree.left(2), tree.mid(2)))));
        QVERIFY_THROWS_EXCEPTION(GitError, repo.repository().snapshotTree());
        QCOMPARE(leftoverIndexes(), QStringList());
    }

    void changesSinceARound() {
        TempRepo repo;
        repo.write(QStringLiteral("edited.txt"), "one\ntwo\n");
        repo.write(QStringLiteral("gone.txt"), "gone\n");
        repo.write(QStringLiteral("spaces.txt"), "a b\n");
        repo.commit();
        repo.write(QStringLiteral("draft.txt"), "draft\n");
        // Not const, unlike in the other tests, because ignoresWhitespace is switched on further
        // down.
        Repository repository = repo.repository();
        const QString round = repository.snapshotTree();
        // draft.txt is untracked but part of the snapshot, so it is no change since the round, and
        // it stays out of the list below as well.
        QVERIFY(repository.changesSinceTree(round).isEmpty());

        repo.write(QStringLiteral("edited.txt"), "one\nTWO\n");
        repo.remove(QStringLiteral("gone.txt"));
        repo.write(QStringLiteral("Zeta/new.txt"), "new\n");
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end. That byte is also what makes git treat the file as binary.
        repo.write(QStringLiteral("image.bin"), QByteArray("\0\1\2", 3));
        repo.write(QStringLiteral("spaces.txt"), "a   b\n");
        const QList<FileChanges> changes = repository.changesSinceTree(round);
        QStringList listed;
        for (const FileChanges& entry : changes) {
            // Changes since a tree arrive as unstaged ones, new files included: Zeta/new.txt is
            // untracked for git, but is listed here as an added file with a readable diff.
            QVERIFY(!entry.staged && entry.unstaged && !entry.isUntracked && !entry.conflict);
            listed << entry.path() + u' ' + FileDiff::statusName(entry.unstaged->status) + u' ' +
                          entry.unreadableReason.value_or(QString::number(entry.additions()) + u'+' +
                                                          QString::number(entry.deletions()) + u'-');
        }
        // The order is by bytes, so the capital Z comes before the small letters. A binary file
        // shows its reason in place of the line counts.
        QCOMPARE(listed,
                 QStringList(
                     {QStringLiteral("Zeta/new.txt added 1+0-"), QStringLiteral("edited.txt modified 1+1-"),
                      QStringLiteral("gone.txt deleted 0+1-"), QStringLiteral("image.bin added Binary file"),
                      QStringLiteral("spaces.txt modified 1+1-")}));
        // "a b" and "a   b" differ in the amount of space alone, so the whole entry goes, while
        // the edit from "two" to "TWO" stays.
        repository.ignoresWhitespace = true;
        QStringList paths;
        for (const FileChanges& entry : repository.changesSinceTree(round))
            paths << entry.path();
        QVERIFY(!paths.contains(QStringLiteral("spaces.txt")));
        QVERIFY(paths.contains(QStringLiteral("edited.txt")));
    }

    // An edit that keeps the size, in the second in which git wrote the index, matches the recorded
    // stat; git looks at such a file's content only because its index is no older than the file.
    void snapshotSeesASameSizeEditOfTheIndexSecond() {
        TempRepo repo;
        // A program can set the modification time of a file back, but not its change time. Git
        // must ignore the change time here, or it would notice the edit by that.
        repo.git({QStringLiteral("config"), QStringLiteral("core.trustctime"), QStringLiteral("false")});
        const struct timespec past[2] = {{1600000000, 0}, {1600000000, 0}};
        auto setTime = [&](const QString& path) {
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), past, 0) == 0);
        };
        repo.write(QStringLiteral("edited.txt"), "one\ntwo\n");
        // The time is set before the commit, so the index records this second together with the
        // size of 8 bytes. The edited text has 8 bytes too and gets the same time, which leaves
        // the recorded stat without a difference.
        setTime(repo.file(QStringLiteral("edited.txt")));
        repo.commit();
        const QString before =
            repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
        repo.write(QStringLiteral("edited.txt"), "one\nTWO\n");
        setTime(repo.file(QStringLiteral("edited.txt")));
        // This makes the index as old as the file, the case in which git distrusts the stat and
        // reads the content. A copy of the index with a newer time would lose that hint, and the
        // edit would be missed.
        setTime(repo.file(QStringLiteral(".git/index")));

        QStringList paths;
        for (const FileChanges& entry : repo.repository().changesSinceTree(before))
            paths << entry.path();
        QCOMPARE(paths, QStringList{QStringLiteral("edited.txt")});
    }

    // Files the index marks assume-unchanged or skip-worktree are in the snapshot as they are on disk;
    // a file a sparse checkout left out stays as HEAD has it.
    void snapshotTakesEditsOfMarkedFiles() {
        TempRepo repo;
        repo.write(QStringLiteral("assumed.txt"), "a\n");
        repo.write(QStringLiteral("skipped.txt"), "s\n");
        repo.write(QStringLiteral("absent.txt"), "gone\n");
        repo.commit();
        // The marks are set after the commit because update-index can mark just the paths that the
        // index already has.
        for (const auto& [flag, path] :
             {std::pair{QStringLiteral("--assume-unchanged"), QStringLiteral("assumed.txt")},
              std::pair{QStringLiteral("--skip-worktree"), QStringLiteral("skipped.txt")},
              std::pair{QStringLiteral("--skip-worktree"), QStringLiteral("absent.txt")}})
            repo.git({QStringLiteral("update-index"), flag, QStringLiteral("--"), path});
        repo.write(QStringLiteral("assumed.txt"), "a edited\n");
        repo.write(QStringLiteral("skipped.txt"), "s edited\n");
        repo.remove(QStringLiteral("absent.txt"));

        // absent.txt is skip-worktree and not on disk, so its absence is no deletion and the
        // version of HEAD is kept. The two others are on disk, and their edits count in spite of
        // the marks.
        QCOMPARE(treeFiles(repo, repo.repository().snapshotTree()),
                 (QStringList{QStringLiteral("absent.txt=gone"), QStringLiteral("assumed.txt=a edited"),
                              QStringLiteral("skipped.txt=s edited")}));
        // The real index keeps its marks.
        QCOMPARE(repo.git({QStringLiteral("ls-files"), QStringLiteral("-v")}),
                 QStringLiteral("S absent.txt\nh assumed.txt\nS skipped.txt\n"));
    }

    // An index that is not a regular file (a FIFO put in its place) is never opened for the copy; the
    // snapshot starts from HEAD instead.
    void snapshotDoesNotWaitOnAnIndexFifo() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f.txt"), "f\n");
        repo.write(QStringLiteral("f.txt"), "g\n");
        const QString index = repo.file(QStringLiteral(".git/index"));
        QVERIFY(QFile::remove(index));
        // Opening a FIFO for reading waits until a writer appears, and none does here: a snapshot
        // that opened it would hang instead of failing. The old index is removed first because
        // mkfifo does not replace an existing file.
        QCOMPARE(::mkfifo(QFile::encodeName(index).constData(), 0600), 0);
        QCOMPARE(treeFiles(repo, repo.repository().snapshotTree()), QStringList{QStringLiteral("f.txt=g")});
    }

    void numbering_data() {
        // The next number is one above the larger of the floor and the highest number among the
        // refs: refs 1, 2 and 7 with floor 3 give 8, refs 1 and 2 with floor 5 give 6. A negative
        // floor counts as 0, and names such as "9x" are skipped, so that row gives 3 and not 10.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("floor");
        QTest::addColumn<int>("expected");
        QTest::newRow("first round") << QStringList() << 0 << 1;
        QTest::newRow("above the highest ref") << QStringList{"1", "2", "7"} << 3 << 8;
        QTest::newRow("above the floor") << QStringList{"1", "2"} << 5 << 6;
        QTest::newRow("floor without refs") << QStringList() << 5 << 6;
        QTest::newRow("negative floor") << QStringList() << -4 << 1;
        QTest::newRow("names that are not numbers") << QStringList{"2", "draft", "9x"} << 0 << 3;
    }

    void numbering() {
        QFETCH(QStringList, existing);
        QFETCH(int, floor);
        QFETCH(int, expected);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        const QString prefix = Repository::roundsRefPrefix(repo.path());
        for (const QString& name : existing)
            repo.git({QStringLiteral("update-ref"), prefix + name, repo.head()});
        const Repository repository = repo.repository();
        const QString tree = repository.snapshotTree();

        const Repository::RecordedRound round = repository.recordRound(tree, repo.path(), floor);
        QCOMPARE(round.number, expected);
        // The ref with the new number must point at the very commit that was returned, since the
        // ref is what keeps that commit from being collected.
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), prefix + QString::number(expected)}).trimmed(),
                 round.commit);
        // The format prints tree, parents and message. Nothing stands between the two bars because
        // the commit has no parent, so a round is not tied to the history of the branch.
        QCOMPARE(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%T|%P|%B"),
                           round.commit})
                     .trimmed(),
                 tree + QStringLiteral("||corvask round ") + QString::number(expected));
    }

    void aClashFailsAndOverwritesNothing() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        const QString prefix = Repository::roundsRefPrefix(repo.path());
        // "2/x" is no number, so round 2 is next, but its ref cannot be made.
        repo.git({QStringLiteral("update-ref"), prefix + QStringLiteral("1"), repo.head()});
        // Git cannot have a ref named 2 beside one named 2/x, because the first would need to be a
        // file where the second needs a folder.
        repo.git({QStringLiteral("update-ref"), prefix + QStringLiteral("2/x"), repo.head()});
        const Repository repository = repo.repository();
        const QStringList before = roundRefs(repo);
        QVERIFY_THROWS_EXCEPTION(GitError, repository.recordRound(repository.snapshotTree(), repo.path(), 0));
        QCOMPARE(roundRefs(repo), before);
    }

    void deletionTakesOnlyThatWorktreesRefs() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        const Repository repository = repo.repository();
        const QString tree = repository.snapshotTree();
        // This path begins with the whole path of the first worktree. Its rounds must survive, so
        // the refs have to be told apart by the complete path and not by its beginning.
        const QString other = repo.path() + QStringLiteral("-other");
        repository.recordRound(tree, repo.path(), 0);
        repository.recordRound(tree, repo.path(), 0);
        repository.recordRound(tree, other, 0);
        // A name that is no number does not count when rounds are numbered, but it lies under the
        // prefix and is deleted with the rest.
        repo.git({QStringLiteral("update-ref"),
                  Repository::roundsRefPrefix(repo.path()) + QStringLiteral("draft"), repo.head()});

        // The trailing slash leads to the same prefix as the path used for recording, so the
        // rounds are found.
        repository.deleteRounds(repo.path() + u'/');
        QCOMPARE(roundRefs(repo), QStringList{Repository::roundsRefPrefix(other) + u'1'});
        // With the refs gone and a floor of 0 the numbers start again at 1. A caller that wants
        // them to go on has to pass the last number as the floor.
        QCOMPARE(repository.recordRound(tree, repo.path(), 0).number, 1);
        // A path without rounds is no error: the call returns without throwing.
        repository.deleteRounds(QStringLiteral("/nowhere"));
    }
};

CORVASK_TEST_MAIN(ReviewRoundsTest)
#include "test_review_rounds.moc"
