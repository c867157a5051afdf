/*
 * Checks the life of a stash entry: parsing git's record of it, listing, looking inside, pushing,
 * applying, dropping and turning it into a branch. The parsing test works on plain strings; the
 * others build a temporary repository, change files, and compare the work tree and the list before
 * and after. Entries are listed newest first, so an index shifts whenever a newer entry comes or
 * goes. Several tests rest on that order, and the last one on the rule that an entry is known by
 * its hash and not by its index.
 */
#include "kit/git/repository.h"
#include "kit/history/stash.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using corvask::testing::TempRepo;

class StashTest : public QObject {
    Q_OBJECT

    static QString stashed(TempRepo& repo, const QStringList& arguments) {
        // Uses git directly, so the listing can be tested without relying on stashPush. The work
        // tree must hold a change: with nothing to stash git succeeds without adding an entry, and
        // the next command would name an older one or fail.
        repo.git(QStringList{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q")} +
                 arguments);
        return repo.git({QStringLiteral("rev-parse"), QStringLiteral("stash@{0}")}).trimmed();
    }

  private Q_SLOTS:
    // Covers the two parsers without a repository: first the subject line alone, then a whole
    // record.
    void recordsAndSubjects() {
        struct Case {
            QString subject;
            std::optional<QString> branch;
            QString message;
        };
        // "On main: tidy up" splits into branch "main" and message "tidy up". A "WIP on" subject
        // yields the branch too but stays whole as the message. "(no branch)" gives no branch, and
        // a subject without the expected form is kept whole, also with no branch.
        const QList<Case> cases{
            {QStringLiteral("On main: tidy up"), QStringLiteral("main"), QStringLiteral("tidy up")},
            {QStringLiteral("WIP on main: abc1234 First"), QStringLiteral("main"),
             QStringLiteral("WIP on main: abc1234 First")},
            {QStringLiteral("On (no branch): x"), std::nullopt, QStringLiteral("x")},
            {QStringLiteral("WIP on (no branch): abc y"), std::nullopt,
             QStringLiteral("WIP on (no branch): abc y")},
            {QStringLiteral("On main without colon"), std::nullopt, QStringLiteral("On main without colon")},
            {QStringLiteral("autostash"), std::nullopt, QStringLiteral("autostash")},
        };
        for (const Case& c : cases) {
            const auto [branch, message] = Stash::branchName(c.subject);
            QCOMPARE(branch, c.branch);
            QCOMPARE(message, c.message);
        }
        const QString nul(QChar(0));
        // Five fields parted by NUL: hash, selector, seconds, parents, and last the subject with
        // the file names after a blank line. Here the selector gives index 12, the two names give
        // a file count of 2, and the third parent is what marks an entry with untracked files.
        const QString good = QStringLiteral("h") + nul + QStringLiteral("stash@{12}") + nul +
                             QStringLiteral("1700000000") + nul + QStringLiteral("p1 p2 p3") + nul +
                             QStringLiteral("On dev: m\n\na.txt\nb.txt\n");
        const auto stash = Stash::parseRecord(good);
        // Stops the test before the dereferences below if nothing was parsed.
        QVERIFY(stash);
        QCOMPARE(stash->index, 12);
        QCOMPARE(stash->fileCount, 2);
        QVERIFY(stash->hasUntracked);
        QCOMPARE(stash->branch, QStringLiteral("dev"));
        QCOMPARE(stash->date.toSecsSinceEpoch(), 1700000000);
        // Each record breaks one rule of the layout: an index that is no number, an empty index, a
        // blank before the seconds, four fields in place of five, and mere newlines. All must give
        // no value, not a half-filled stash.
        for (const QString& bad : {QStringLiteral("h") + nul + QStringLiteral("stash@{x}") + nul +
                                       QStringLiteral("1") + nul + nul + QStringLiteral("s"),
                                   QStringLiteral("h") + nul + QStringLiteral("stash@{}") + nul +
                                       QStringLiteral("1") + nul + nul + QStringLiteral("s"),
                                   QStringLiteral("h") + nul + QStringLiteral("stash@{1}") + nul +
                                       QStringLiteral(" 1") + nul + nul + QStringLiteral("s"),
                                   QStringLiteral("h") + nul + QStringLiteral("stash@{1}") + nul +
                                       QStringLiteral("1") + nul + QStringLiteral("s"),
                                   QStringLiteral("\n\n")})
            QVERIFY(!Stash::parseRecord(bad));
    }

    // Four pushes, read back in reverse: list[3] is the one with a message, list[2] the plain one,
    // list[1] the one with untracked files and list[0] the one made on a detached HEAD.
    void listingAndContents() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "one\n");
        repo.write(QStringLiteral("a.txt"), "two\n");
        stashed(repo, {QStringLiteral("-m"), QStringLiteral("with message")});
        repo.write(QStringLiteral("a.txt"), "three\n");
        stashed(repo, {});
        repo.write(QStringLiteral("new1.txt"), "n1\n");
        repo.write(QStringLiteral("new2.txt"), "n2\n");
        // The push before has put a.txt back to its committed text, so this entry holds the two
        // new files and no tracked change.
        stashed(repo, {QStringLiteral("--include-untracked")});
        repo.write(QStringLiteral("a.txt"), "detached\n");
        // Detaching keeps the edit of a.txt, and the entry made from it has no branch to name.
        repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
        stashed(repo, {});

        const QList<Stash> list = repo.repository().stashes();
        // Guards the indexes used below.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[0].branch, std::nullopt);
        // Untracked files count too: nothing else is in this entry, yet its count is 2.
        QCOMPARE(list[1].fileCount, 2);
        QVERIFY(list[1].hasUntracked);
        QCOMPARE(list[2].branch, QStringLiteral("main"));
        QVERIFY(list[2].message.startsWith(QStringLiteral("WIP on main: ")));
        QCOMPARE(list[3].message, QStringLiteral("with message"));
        QCOMPARE(list[3].fileCount, 1);
        QCOMPARE(list[3].ref(), QStringLiteral("stash@{3}"));

        // Untracked files come apart from the tracked changes, each shown as an added file. An
        // entry without any leaves that list empty.
        const StashContents untracked = repo.repository().stashContents(list[1]);
        QVERIFY(untracked.changes.isEmpty());
        QCOMPARE(untracked.untracked.size(), 2);
        QCOMPARE(untracked.untracked[0].status, FileDiff::Status::added);
        const StashContents tracked = repo.repository().stashContents(list[3]);
        QCOMPARE(tracked.changes.size(), 1);
        QCOMPARE(tracked.changes[0].newPath, QStringLiteral("a.txt"));
        QVERIFY(tracked.untracked.isEmpty());
    }

    void pushTakesLiteralPathsAndTrimmedMessages() {
        TempRepo repo;
        // This file is really called "*.txt". Read as a pattern, the name would match a.txt as
        // well.
        repo.write(QStringLiteral("*.txt"), "star\n");
        repo.write(QStringLiteral("a.txt"), "a\n");
        repo.commit();
        repo.write(QStringLiteral("*.txt"), "star 2\n");
        repo.write(QStringLiteral("a.txt"), "a 2\n");
        const Repository repository = repo.repository();
        repository.stashPush(QStringLiteral("  only the star \n"), false,
                             QStringList{QStringLiteral("*.txt")});
        // a.txt keeps its edit, which shows that the path was taken literally; the file named by
        // the star is back at its committed text.
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("a 2\n"));
        QCOMPARE(repo.read(QStringLiteral("*.txt")), QByteArray("star\n"));
        QCOMPARE(repository.stashes().first().message, QStringLiteral("only the star"));

        // Blank message: no -m; an empty path list still stashes everything.
        repo.write(QStringLiteral("u.txt"), "untracked\n");
        // The edit of a.txt is still there from the first push, so this one takes it along with
        // u.txt. The true asks for untracked files; without it u.txt would stay behind.
        repository.stashPush(QStringLiteral("   "), true, QStringList{});
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("a\n"));
        QVERIFY(!repo.exists(QStringLiteral("u.txt")));
        const Stash newest = repository.stashes().first();
        // With no message passed on, git writes its own subject, and that is kept whole.
        QVERIFY(newest.message.startsWith(QStringLiteral("WIP on main")));
        QVERIFY(newest.hasUntracked);
    }

    // Both sides of a staged rename go into the stash and leave the work tree; popping brings both back.
    void pushHoldsARenamedFile() {
        // The brackets in the old name are pattern characters too, so the paths must again be
        // taken literally. The rename is staged, while the extra line in new.txt is only in the
        // work tree.
        TempRepo repo;
        repo.write(QStringLiteral("old [1].txt"), "a\n");
        repo.write(QStringLiteral("other.txt"), "b\n");
        repo.commit();
        repo.git({QStringLiteral("mv"), QStringLiteral("old [1].txt"), QStringLiteral("new.txt")});
        repo.write(QStringLiteral("new.txt"), "a\nmore\n");
        repo.write(QStringLiteral("other.txt"), "b 2\n");
        const Repository repository = repo.repository();
        repository.stashPush(QString(), false,
                             QStringList{QStringLiteral("new.txt"), QStringLiteral("old [1].txt")});
        // other.txt was not among the paths and stays modified; no trace of the rename is left in
        // the index.
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}),
                 QStringLiteral(" M other.txt\n"));
        QCOMPARE(repo.read(QStringLiteral("old [1].txt")), QByteArray("a\n"));
        QVERIFY(!repo.exists(QStringLiteral("new.txt")));
        // Passing true removes the entry once it is applied; false, as used in the next test,
        // keeps it.
        repository.applyStash(repository.stashes().first(), true);
        QCOMPARE(repo.read(QStringLiteral("new.txt")), QByteArray("a\nmore\n"));
        QVERIFY(!repo.exists(QStringLiteral("old [1].txt")));
    }

    // A list that was read earlier goes stale as soon as another process touches the stash. Each
    // action here is given such an old entry and must act on the same stash or refuse.
    void actionsFindTheirEntryAgainByHash() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f.txt"), "base\n");
        repo.write(QStringLiteral("f.txt"), "first\n");
        stashed(repo, {QStringLiteral("-m"), QStringLiteral("first")});
        repo.write(QStringLiteral("f.txt"), "second\n");
        stashed(repo, {QStringLiteral("-m"), QStringLiteral("second")});
        const Repository repository = repo.repository();
        const QList<Stash> seen = repository.stashes();
        QCOMPARE(seen[1].message, QStringLiteral("first"));

        // Another worktree pops the newest entry: "first" moves to stash@{0}.
        repo.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"),
                  QStringLiteral("stash@{0}")});
        // seen[1] still carries index 1, but after the drop only stash@{0} exists. Going by the
        // index would find nothing.
        repository.applyStash(seen[1], false);
        QCOMPARE(repo.read(QStringLiteral("f.txt")), QByteArray("first\n"));
        // Takes the applied text out of the work tree again, so that branchFromStash below starts
        // from a clean f.txt.
        repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--"),
                  QStringLiteral("f.txt")});

        // Caught by hand because the text of the error is checked as well, not just its type.
        try {
            repository.dropStash(seen[0]);
            QFAIL("no error");
        } catch (const StashGone& gone) {
            QCOMPARE(
                gone.errorDescription(),
                QString::fromUtf8(
                    "The stash \u201csecond\u201d is gone. Another worktree may have popped or dropped it."));
        }
        // The refused drop must not touch another entry. Index 0 of seen[0] now belongs to
        // "first", so a drop by index would have removed the wrong stash.
        QCOMPARE(repository.stashes().size(), 1);

        // Creates the branch, switches to it, applies the entry and removes it, so the list is
        // empty afterwards.
        repository.branchFromStash(QStringLiteral("from-stash"), seen[1]);
        QCOMPARE(repo.git({QStringLiteral("branch"), QStringLiteral("--show-current")}).trimmed(),
                 QStringLiteral("from-stash"));
        QVERIFY(repository.stashes().isEmpty());

        repo.write(QStringLiteral("f.txt"), "third\n");
        // No path list at all: the whole change is stashed, as with the empty list in the test of
        // pushing.
        repository.stashPush(QStringLiteral("third"), false, std::nullopt);
        repository.applyStash(repository.stashes().first(), true);
        QVERIFY(repository.stashes().isEmpty());
        QCOMPARE(repo.read(QStringLiteral("f.txt")), QByteArray("third\n"));
    }
};

CORVASK_TEST_MAIN(StashTest)
#include "test_stash.moc"
