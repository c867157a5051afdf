/*
 * Covers refs and what can be done with them, from reading one line of ref data to listing,
 * switching, creating, tracking, renaming, deleting, previewing a merge and merging. The reading
 * tests build their lines by hand. The others use TempRepo to prepare and inspect a real
 * repository and Repository to run the operation under test on the same directory. Refused
 * operations are expected to throw, and several tests then check that branch, stash or reflog is
 * still as it was. Names that look like options come up repeatedly, because they must be taken as
 * names.
 */
#include "kit/git/repository.h"
#include "kit/history/branch_ref.h"
#include "kit/history/commit.h"
#include "kit/history/commit_count.h"
#include "kit/history/merge_preview.h"
#include "kit/history/merge_style.h"
#include "kit/history/merge_tree.h"
#include "support/commit_subjects.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::subjects;
using corvask::testing::TempRepo;

// Lets QtTest carry this type in a data column and fetch it again. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(std::optional<BranchRef>)

namespace {

// Has the length of a SHA-1 hash. It serves tests that only carry a tip through, so no such object
// needs to exist.
const QString hashA(40, QLatin1Char('a'));

QString line(const QStringList& fields) {
    // Joins with a NUL character. Empty fields keep their place: a name followed by two empty
    // fields ends in two NULs, so the number of fields stays exact.
    return fields.join(QChar(0));
}

// The defaults describe a ref without an upstream, which is also what remote branches and tags are
// expected to look like. Zero seconds gives the epoch, the value expected for a ref without a
// usable date.
BranchRef ref(BranchRef::Kind kind, const char* name, const QString& tip, qint64 seconds,
              std::optional<QString> upstream = std::nullopt, bool gone = false, int ahead = 0,
              int behind = 0) {
    return {kind,
            QString::fromUtf8(name),
            tip,
            QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC),
            std::move(upstream),
            gone,
            ahead,
            behind};
}

// Takes the time from git, so the tests need not know the dates of the commits they make.
qint64 committerSeconds(const TempRepo& repo, const QString& revision) {
    return repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%ct"), revision})
        .trimmed()
        .toLongLong();
}

QStringList stashList(const TempRepo& repo) {
    // The format gives each entry's message with git's "On <branch>: " in front. Skipping empty
    // parts makes "no stash" an empty list, not a list with one empty string.
    return repo.git({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gs")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A repository on main with `base`, and a branch `topic` started there.
struct Fork {
    TempRepo repo;
    QString base;
    Fork() {
        // The hash is kept so that tests can compare tips and parents with it. The file has three
        // lines, so both sides can change the same one and conflict. main stays checked out after
        // this.
        base = repo.commitFile(QStringLiteral("shared.txt"), "one\ntwo\nthree\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("topic"));
    }
};

} // namespace

class BranchesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void parsesOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<BranchRef>>("expected");
        using Kind = BranchRef::Kind;
        const QString origin = QStringLiteral("origin/main");
        // The five fields are the full ref name, the tip, the date in seconds, the upstream and
        // the tracking text.
        QTest::newRow("ahead and behind")
            << line({QStringLiteral("refs/heads/main"), hashA, QStringLiteral("1700000000"), origin,
                     QStringLiteral("[ahead 3, behind 12]")})
            << std::optional(ref(Kind::local, "main", hashA, 1700000000, origin, false, 3, 12));
        // A side that the tracking text does not mention counts as 0.
        QTest::newRow("behind only") << line({QStringLiteral("refs/heads/main"), hashA, QStringLiteral("5"),
                                              origin, QStringLiteral("[behind 2]")})
                                     << std::optional(
                                            ref(Kind::local, "main", hashA, 5, origin, false, 0, 2));
        // The upstream's name is kept although the branch behind it no longer exists. The slash in
        // "f/x" belongs to the name.
        QTest::newRow("gone upstream") << line({QStringLiteral("refs/heads/f/x"), hashA, QStringLiteral("5"),
                                                origin, QStringLiteral("[gone]")})
                                       << std::optional(ref(Kind::local, "f/x", hashA, 5, origin, true));
        // Without an upstream the counts would relate to nothing, so the tracking text is ignored.
        QTest::newRow("track text without upstream")
            << line({QStringLiteral("refs/heads/main"), hashA, QStringLiteral("5"), QString(),
                     QStringLiteral("[ahead 1]")})
            << std::optional(ref(Kind::local, "main", hashA, 5));
        // Both the upstream and the counts are dropped here, even though the line supplies them.
        QTest::newRow("remote branch carries no tracking")
            << line({QStringLiteral("refs/remotes/origin/feature/x"), hashA, QStringLiteral("5"), origin,
                     QStringLiteral("[ahead 1]")})
            << std::optional(ref(Kind::remote, "origin/feature/x", hashA, 5));
        // An empty date does not cost the tag its entry; it is dated at the epoch.
        QTest::newRow("annotated tag without a date")
            << line({QStringLiteral("refs/tags/v1"), hashA, QString(), QString(), QString()})
            << std::optional(ref(Kind::tag, "v1", hashA, 0));
        // The date is read with its fraction: 12.5 seconds become 12500 milliseconds. The helper
        // takes whole seconds, so the expected ref is written out here.
        QTest::newRow("fractional date")
            << line({QStringLiteral("refs/tags/v1"), hashA, QStringLiteral("12.5"), QString(), QString()})
            << std::optional(BranchRef{Kind::tag, QStringLiteral("v1"), hashA,
                                       QDateTime::fromMSecsSinceEpoch(12500, Qt::UTC), std::nullopt, false, 0,
                                       0});
        // Text that is no number is treated like a missing date, and the branch stays in the list.
        QTest::newRow("date that is no number")
            << line({QStringLiteral("refs/heads/a"), hashA, QStringLiteral("soon"), QString(), QString()})
            << std::optional(ref(Kind::local, "a", hashA, 0));
        // Leaving out HEAD applies to remotes alone; here it is the last part of an ordinary
        // branch name.
        QTest::newRow("local branch ending in HEAD")
            << line({QStringLiteral("refs/heads/release/HEAD"), hashA, QStringLiteral("5"), QString(),
                     QString()})
            << std::optional(ref(Kind::local, "release/HEAD", hashA, 5));
        // In a remote this ref is normally just a pointer to that remote's default branch, which
        // has an entry of its own.
        QTest::newRow("a remote's HEAD") << line({QStringLiteral("refs/remotes/origin/HEAD"), hashA,
                                                  QStringLiteral("5"), QString(), QString()})
                                         << std::optional<BranchRef>();
        QTest::newRow("other refs") << line({QStringLiteral("refs/notes/commits"), hashA, QStringLiteral("5"),
                                             QString(), QString()})
                                    << std::optional<BranchRef>();
        // Exactly five fields are required. This row has one too few and the next one too many,
        // and neither yields a ref.
        QTest::newRow("four fields") << line({QStringLiteral("refs/heads/a"), hashA, QStringLiteral("5"),
                                              QString()})
                                     << std::optional<BranchRef>();
        QTest::newRow("six fields") << line({QStringLiteral("refs/heads/a"), hashA, QStringLiteral("5"),
                                             QString(), QString(), QString()})
                                    << std::optional<BranchRef>();
    }

    void parsesOneLine() {
        QFETCH(QString, text);
        QFETCH(std::optional<BranchRef>, expected);
        QCOMPARE(BranchRef::parseLine(text), expected);
        // A line that yields nothing costs only itself.
        const QString good =
            line({QStringLiteral("refs/heads/z"), hashA, QStringLiteral("1"), QString(), QString()});
        QList<BranchRef> both{ref(BranchRef::Kind::local, "z", hashA, 1)};
        // A row that expects nothing leaves only z in the list; a valid row comes before it, in
        // the order of the text. The empty line between them adds no entry.
        if (expected) both.prepend(*expected);
        QCOMPARE(BranchRef::parseRefs(text + QStringLiteral("\n\n") + good + QStringLiteral("\n")), both);
    }

    void namesAndIdentities() {
        using Kind = BranchRef::Kind;
        // For a remote branch the local name drops everything up to the first slash, so
        // "origin/feature/login" gives "feature/login". A name without a slash stays whole, and
        // local branches and tags keep their slashes. The identity puts the kind in front of the
        // full name.
        const QList<std::tuple<Kind, const char*, const char*, const char*>> cases{
            {Kind::remote, "origin/feature/login", "feature/login", "remote:origin/feature/login"},
            {Kind::remote, "lonely", "lonely", "remote:lonely"},
            {Kind::local, "feature/login", "feature/login", "local:feature/login"},
            {Kind::tag, "release/2", "release/2", "tag:release/2"},
        };
        for (const auto& [kind, name, local, id] : cases) {
            const BranchRef branch = ref(kind, name, hashA, 0);
            QCOMPARE(branch.localName(), QString::fromUtf8(local));
            QCOMPARE(branch.id(), QString::fromUtf8(id));
        }
        // A branch and a tag may share a name, so the kind has to take part in the comparison.
        QVERIFY(ref(Kind::local, "x", hashA, 0) != ref(Kind::tag, "x", hashA, 0));
    }

    void listsBranchesRemotesAndPeeledTags() {
        TempRepo repo;
        auto remote = repo.addBareRemote();
        const QString first = repo.commitFile(QStringLiteral("a"), "1\n", QStringLiteral("first"));
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                  QStringLiteral("main:gone"), QStringLiteral("main:refs/heads/feature/x")});
        // This creates refs/remotes/origin/HEAD, which must not turn up in the list below.
        repo.git({QStringLiteral("remote"), QStringLiteral("set-head"), QStringLiteral("origin"),
                  QStringLiteral("main")});
        // The branch has to be set up while origin/gone still exists. The deletion that follows
        // also removes the remote-tracking ref, which leaves stale with an upstream that is gone.
        repo.git({QStringLiteral("branch"), QStringLiteral("--track"), QStringLiteral("stale"),
                  QStringLiteral("origin/gone")});
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                  QStringLiteral(":gone")});
        const QString second = repo.commitFile(QStringLiteral("a"), "2\n", QStringLiteral("second"));
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), second});
        const QString remoteOnly = repo.commitFile(QStringLiteral("a"), "3\n", QStringLiteral("remote only"));
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), remoteOnly});
        // main goes back to the first commit and then gets one of its own. origin/main holds
        // "second" and "remote only" on top of the same commit, hence one ahead and two behind.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"), first});
        const QString local = repo.commitFile(QStringLiteral("b"), "1\n", QStringLiteral("local"));

        // A lightweight tag, an annotated one, one named like an option and one naming a tree.
        repo.git({QStringLiteral("tag"), QStringLiteral("light"), first});
        repo.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), QStringLiteral("note"),
                  QStringLiteral("annotated"), second});
        // The tag command would read a leading dash as an option, so the ref is written directly.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/-x"), first});
        const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
        // A tree has no committer, so this tag shows what happens without a date.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/tree"), tree});

        using Kind = BranchRef::Kind;
        const QString origin = QStringLiteral("origin/main");
        const QList<BranchRef> branches = repo.repository().branches();
        // The annotated tag is expected with the commit it names as its tip, not with the hash of
        // the tag object.
        const QList<BranchRef> expected{
            ref(Kind::local, "main", local, committerSeconds(repo, local), origin, false, 1, 2),
            ref(Kind::remote, "origin/main", remoteOnly, committerSeconds(repo, remoteOnly)),
            ref(Kind::local, "stale", first, committerSeconds(repo, first), QStringLiteral("origin/gone"),
                true),
            ref(Kind::remote, "origin/feature/x", first, committerSeconds(repo, first)),
            ref(Kind::tag, "-x", first, committerSeconds(repo, first)),
            ref(Kind::tag, "light", first, committerSeconds(repo, first)),
            ref(Kind::tag, "tree", tree, 0),
            ref(Kind::tag, "annotated", second, committerSeconds(repo, second)),
        };
        // Equal dates keep no particular order: compare as sets, then check the newest come first.
        QCOMPARE(QSet<BranchRef>(branches.cbegin(), branches.cend()),
                 QSet<BranchRef>(expected.cbegin(), expected.cend()));
        // Sets hide duplicates, so the sizes are compared as well.
        QCOMPARE(branches.size(), expected.size());
        // The commit on main was made last and "remote only" before it, which fixes the first two
        // places.
        QCOMPARE(branches.mid(0, 2), expected.mid(0, 2));
    }

    // A tag takes the commit it names and that commit's date, however many tags lie between, and
    // sorts among the branches by that date; one that names a tree or a blob names that object and
    // has no date.
    void tagsAreDatedByWhatTheyName() {
        TempRepo repo;
        const QString old = repo.commitFile(QStringLiteral("a"), "1\n", QStringLiteral("old"));
        repo.branch(QStringLiteral("stale"));
        const QString latest = repo.commitFile(QStringLiteral("a"), "2\n", QStringLiteral("latest"));
        const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
        const QString blob = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD:a")}).trimmed();
        // Creates a lightweight tag, which is just a ref, or an annotated one, which is an object
        // of its own with a message. The target may be any object, including another tag.
        auto tag = [&](const char* name, const QString& target, bool annotated) {
            QStringList arguments{QStringLiteral("tag")};
            if (annotated)
                arguments << QStringLiteral("-a") << QStringLiteral("-m") << QStringLiteral("note");
            repo.git(arguments << QString::fromUtf8(name) << target);
        };
        struct Case {
            const char* name;
            QString tip;
            qint64 seconds;
        };
        // Two dates are enough: each tag below takes one of them or, for trees and blobs, none.
        const qint64 oldSeconds = committerSeconds(repo, old), latestSeconds = committerSeconds(repo, latest);
        const QList<Case> cases{
            {"light", latest, latestSeconds},
            {"annotated", latest, latestSeconds},
            {"annotated-old", old, oldSeconds},
            {"tag-of-tag", latest, latestSeconds},
            {"tag-of-tag-of-tag", latest, latestSeconds},
            {"light-of-tag", latest, latestSeconds},
            {"light-tree", tree, 0},
            {"annotated-tree", tree, 0},
            {"annotated-blob", blob, 0},
            {"tag-of-blob-tag", blob, 0},
        };
        tag("light", latest, false);
        tag("annotated", latest, true);
        tag("annotated-old", old, true);
        // The target is the tag object itself, not its commit, so tags become nested. Each one
        // must exist before the next can name it, so these calls depend on their order.
        tag("tag-of-tag", QStringLiteral("refs/tags/annotated"), true);
        tag("tag-of-tag-of-tag", QStringLiteral("refs/tags/tag-of-tag"), true);
        // A plain ref that points to a tag object: it is not annotated itself, yet a tag still
        // lies between it and the commit.
        tag("light-of-tag", QStringLiteral("refs/tags/annotated"), false);
        tag("light-tree", tree, false);
        tag("annotated-tree", tree, true);
        tag("annotated-blob", blob, true);
        tag("tag-of-blob-tag", QStringLiteral("refs/tags/annotated-blob"), true);

        const QList<BranchRef> refs = repo.repository().branches();
        // The two extra refs are the branches main and stale.
        QCOMPARE(refs.size(), cases.size() + 2);
        for (const Case& expected : cases) {
            const auto found = std::find_if(refs.cbegin(), refs.cend(), [&](const BranchRef& ref) {
                return ref.kind == BranchRef::Kind::tag && ref.name == QString::fromUtf8(expected.name);
            });
            // Leaves the test when the tag is missing, before the lines below dereference the
            // iterator.
            QVERIFY2(found != refs.cend(), expected.name);
            // The message is the tag's name, because the line number would be the same for every
            // case.
            QVERIFY2(found->tip == expected.tip, expected.name);
            QVERIFY2(found->date == QDateTime::fromSecsSinceEpoch(expected.seconds, Qt::UTC), expected.name);
        }
        // Newest first; one date in name order, branches before tags.
        QStringList order;
        for (const BranchRef& ref : refs)
            order << ref.id();
        // The refs at the latest commit come first, main ahead of the tags. Then come stale and
        // annotated-old at the old commit. The tags without a date count as the epoch and so stand
        // last.
        QCOMPARE(order, (QStringList{"local:main", "tag:annotated", "tag:light", "tag:light-of-tag",
                                     "tag:tag-of-tag", "tag:tag-of-tag-of-tag", "local:stale",
                                     "tag:annotated-old", "tag:annotated-blob", "tag:annotated-tree",
                                     "tag:light-tree", "tag:tag-of-blob-tag"}));
    }

    void emptyRepositoryHasNoBranches() {
        TempRepo repo;
        QCOMPARE(repo.repository().branches(), QList<BranchRef>());
        // A repository without commits has an empty list, while a directory that is no repository
        // is an error.
        QTemporaryDir outside;
        QVERIFY_THROWS_EXCEPTION(GitError, Repository(outside.path()).branches());
    }

    void mergedBranchesAndCommitsOnlyOnABranch() {
        Fork fork;
        TempRepo& repo = fork.repo;
        auto remote = repo.addBareRemote();
        repo.checkout(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("t"), "1\n", QStringLiteral("pushed"));
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                  QStringLiteral("topic")});
        // These two come after the push, so "pushed" is also on origin/topic while they are on
        // topic alone.
        repo.commitFile(QStringLiteral("t"), "2\n", QStringLiteral("local one"));
        repo.commitFile(QStringLiteral("t"), "3\n", QStringLiteral("local two"));
        repo.checkout(QStringLiteral("main"));
        // Starts at main's tip, so main contains it in full.
        repo.branch(QStringLiteral("merged"));
        const Repository repository = repo.repository();

        // The newest subject comes first. "pushed" is missing because a remote branch counts as
        // another branch too.
        QCOMPARE(repository.commitsOnlyOn(QStringLiteral("topic")),
                 QStringList({QStringLiteral("local two"), QStringLiteral("local one")}));
        // Another local branch at the same tip shares every commit.
        repo.branch(QStringLiteral("topic-copy"));
        repo.git({QStringLiteral("branch"), QStringLiteral("-f"), QStringLiteral("topic-copy"),
                  QStringLiteral("topic")});
        QCOMPARE(repository.commitsOnlyOn(QStringLiteral("topic")), QStringList());
        QVERIFY_THROWS_EXCEPTION(GitError, repository.commitsOnlyOn(QStringLiteral("missing")));

        // A branch counts as merged into itself.
        QCOMPARE(repository.mergedBranchNames(QStringLiteral("main")),
                 QSet<QString>({QStringLiteral("main"), QStringLiteral("merged")}));
        // topic grew out of main's tip, so it contains main and merged, and topic-copy stands at
        // the very same commit.
        QCOMPARE(repository.mergedBranchNames(QStringLiteral("topic")),
                 QSet<QString>({QStringLiteral("main"), QStringLiteral("merged"), QStringLiteral("topic"),
                                QStringLiteral("topic-copy")}));
        // A tag of the same name does not turn the branch into "heads/merged".
        repo.git({QStringLiteral("tag"), QStringLiteral("merged"), QStringLiteral("main")});
        QCOMPARE(repository.mergedBranchNames(QStringLiteral("main")),
                 QSet<QString>({QStringLiteral("main"), QStringLiteral("merged")}));
        // Here an unknown or option-like name gives an empty set, whereas commitsOnlyOn throws for
        // a missing branch.
        QCOMPARE(repository.mergedBranchNames(QStringLiteral("--help")), QSet<QString>());
        QCOMPARE(repository.mergedBranchNames(QStringLiteral("missing")), QSet<QString>());
    }

    void uncommittedPathsOfEveryKind() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("old name"), "content\n");
        repo.commitFile(QStringLiteral("kept"), "content\n");
        repo.commitFile(QStringLiteral("moved"), "moved content\n");
        const Repository repository = repo.repository();
        QCOMPARE(repository.uncommittedPaths(), QStringList());

        // A staged rename is reported by its new name alone.
        repo.git({QStringLiteral("mv"), QStringLiteral("old name"), QStringLiteral("new name")});
        // An intent-to-add rename: git writes " R new\0old\0".
        repo.git({QStringLiteral("mv"), QStringLiteral("moved"), QStringLiteral("moved again")});
        // Takes the move back out of the index but leaves the file under its new name. Without the
        // intent-to-add that follows, git would see a deleted file and an untracked one, not a
        // rename.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--"),
                  QStringLiteral("moved"), QStringLiteral("moved again")});
        repo.git({QStringLiteral("add"), QStringLiteral("--intent-to-add"), QStringLiteral("moved again")});
        repo.write(QStringLiteral("kept"), "changed\n");
        // Files in an untracked folder are expected one by one, not as a single entry for the
        // folder.
        repo.write(QStringLiteral("folder/with blanks.txt"), "x\n");
        repo.write(QStringLiteral("folder/deeper/b"), "x\n");

        QStringList paths = repository.uncommittedPaths();
        // Sorting leaves the order of the paths out of the test.
        paths.sort();
        QCOMPARE(paths, QStringList({QStringLiteral("folder/deeper/b"),
                                     QStringLiteral("folder/with blanks.txt"), QStringLiteral("kept"),
                                     QStringLiteral("moved again"), QStringLiteral("new name")}));
        // A directory that does not exist gives an empty list, not an error.
        QCOMPARE(Repository(repo.file(QStringLiteral("missing"))).uncommittedPaths(), QStringList());
        // What an autostash puts aside leaves the untracked files out.
        paths = autostashPaths(repository);
        paths.sort();
        QCOMPARE(paths, QStringList({QStringLiteral("kept"), QStringLiteral("moved again"),
                                     QStringLiteral("new name")}));
    }

    void switchingPutsChangesAsideWhenAsked() {
        Fork fork;
        TempRepo& repo = fork.repo;
        const Repository repository = repo.repository();
        // A clean work tree makes no stash.
        repository.switchBranch(QStringLiteral("topic"), true);
        QCOMPARE(repository.currentBranch(), QStringLiteral("topic"));
        QCOMPARE(stashList(repo), QStringList());

        // One tracked and one untracked change, so the stash has to take both for the work tree to
        // end up empty.
        repo.write(QStringLiteral("shared.txt"), "edited\n");
        repo.write(QStringLiteral("untracked"), "new\n");
        repository.switchBranch(QStringLiteral("main"), true);
        QCOMPARE(repository.currentBranch(), QStringLiteral("main"));
        // Git adds the branch on which the stash was made, topic; the message itself names the
        // branch being switched to.
        QCOMPARE(stashList(repo),
                 QStringList({QStringLiteral("On topic: corvask: before switching to main")}));
        QCOMPARE(repository.uncommittedPaths(), QStringList());

        // Without the request, changes travel along.
        repo.write(QStringLiteral("untracked"), "again\n");
        // topic has no file of this name, so git can carry the untracked file over. No stash is
        // made.
        repository.switchBranch(QStringLiteral("topic"), false);
        QCOMPARE(repository.currentBranch(), QStringLiteral("topic"));
        QCOMPARE(repository.uncommittedPaths(), QStringList({QStringLiteral("untracked")}));
    }

    void failedSwitchKeepsTheStashAndSaysSo() {
        Fork fork;
        TempRepo& repo = fork.repo;
        const Repository repository = repo.repository();
        repo.write(QStringLiteral("shared.txt"), "edited\n");
        try {
            // The stash is made before the switch is tried, so a failure at this point finds the
            // changes already put aside.
            repository.switchBranch(QStringLiteral("no-such-branch"), true);
            QFAIL("the switch should fail");
        } catch (const GitError& error) {
            // The error belongs to the switch, not to one of the stash commands that ran before
            // it.
            QCOMPARE(error.arguments.first(), QStringLiteral("switch"));
            QVERIFY(error.errorDescription().contains(QStringLiteral("no-such-branch")));
            QVERIFY(error.errorDescription().endsWith(
                QStringLiteral("The uncommitted changes are kept in the stash \"corvask: before switching to "
                               "no-such-branch\".")));
        }
        QCOMPARE(repository.currentBranch(), QStringLiteral("main"));
        QCOMPARE(stashList(repo).size(), 1);
        // The file has its committed content again: after the failure the stash is not applied,
        // and the edit lives there alone.
        QCOMPARE(repo.read(QStringLiteral("shared.txt")), QByteArray("one\ntwo\nthree\n"));

        // Without a stash the error is git's own.
        try {
            // The name must not reach git as its --orphan option. Nothing was put aside, so the
            // message has no stash to mention.
            repository.switchBranch(QStringLiteral("--orphan"), false);
            QFAIL("the switch should fail");
        } catch (const GitError& error) {
            QVERIFY(!error.errorDescription().contains(QStringLiteral("stash")));
        }
        QCOMPARE(repository.currentBranch(), QStringLiteral("main"));
    }

    void createTrackRenameAndDelete() {
        Fork fork;
        TempRepo& repo = fork.repo;
        auto remote = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                  QStringLiteral("main:feature/x"), QStringLiteral("main:later")});
        repo.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
        // Written as a ref because the tag command would take the dash for an option.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/-x"), fork.base});
        // Moves main past the base, so a branch made at the tag can be told from one made at HEAD.
        const QString second = repo.commitFile(QStringLiteral("b"), "1\n");
        const Repository repository = repo.repository();
        // The full ref name keeps a tag of the same name from being picked.
        const auto tipOf = [&](const QString& name) {
            return repo.git({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/") + name}).trimmed();
        };
        const auto upstreamOf = [&](const QString& name) {
            return repo
                .git({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                      name + QStringLiteral("@{upstream}")})
                .trimmed();
        };

        // A start point named like an option is still a start point.
        repository.createBranch(QStringLiteral("from-tag"), QStringLiteral("-x"));
        QCOMPARE(repository.currentBranch(), QStringLiteral("from-tag"));
        QCOMPARE(tipOf(QStringLiteral("from-tag")), fork.base);
        // Git allows no blank in a branch name. The next call checks that "-d" is refused as a
        // name and does not become a delete option.
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.createBranch(QStringLiteral("bad name"), QStringLiteral("main")));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.createBranch(QStringLiteral("-d"), QStringLiteral("main")));
        QCOMPARE(repository.currentBranch(), QStringLiteral("from-tag"));

        // The last argument decides whether to switch: with false the branch and its upstream are
        // set up while from-tag stays checked out, with true the new branch becomes the current
        // one.
        repository.trackRemoteBranch(QStringLiteral("origin/later"), QStringLiteral("later"), false);
        QCOMPARE(repository.currentBranch(), QStringLiteral("from-tag"));
        QCOMPARE(upstreamOf(QStringLiteral("later")), QStringLiteral("origin/later"));
        repository.trackRemoteBranch(QStringLiteral("origin/feature/x"), QStringLiteral("feature/x"), true);
        QCOMPARE(repository.currentBranch(), QStringLiteral("feature/x"));
        QCOMPARE(upstreamOf(QStringLiteral("feature/x")), QStringLiteral("origin/feature/x"));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.trackRemoteBranch(QStringLiteral("origin/none"),
                                                                        QStringLiteral("none"), false));

        // The upstream moves to the new name along with the branch. The old name is gone
        // afterwards, so renaming it again fails.
        repository.renameBranch(QStringLiteral("later"), QStringLiteral("renamed"));
        QCOMPARE(upstreamOf(QStringLiteral("renamed")), QStringLiteral("origin/later"));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.renameBranch(QStringLiteral("later"), QStringLiteral("again")));

        // main's own commit is on no other branch: a plain delete refuses, a forced one does not.
        repository.switchBranch(QStringLiteral("from-tag"), false);
        // This branch has no commit of its own, so a delete without force is enough.
        repository.deleteBranch(QStringLiteral("renamed"), {}, false);
        QVERIFY_THROWS_EXCEPTION(GitError, repository.deleteBranch(QStringLiteral("main"), {}, false));
        // The refusal must leave the branch where it was.
        QCOMPARE(tipOf(QStringLiteral("main")), second);
        repository.deleteBranch(QStringLiteral("main"), {}, true);
        // Force does not excuse a branch that no longer exists, and "--all" is looked up as a
        // name.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.deleteBranch(QStringLiteral("main"), {}, true));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.deleteBranch(QStringLiteral("--all"), {}, true));
        QCOMPARE(repo.git({QStringLiteral("branch"), QStringLiteral("--format=%(refname:short)")}),
                 QStringLiteral("feature/x\nfrom-tag\ntopic\n"));
    }

    void aDeletionKeepsABranchThatMovedAfterItWasShown_data() {
        // force is passed on to the deletion; shownOwn is the number of commits that feature alone
        // has when its tip is noted.
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("shownOwn");
        QTest::newRow("merged, plain") << false << 0;
        // Shows that force does not override the check for a moved branch.
        QTest::newRow("own commits, forced") << true << 1;
    }
    void aDeletionKeepsABranchThatMovedAfterItWasShown() {
        QFETCH(bool, force);
        QFETCH(int, shownOwn);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "a\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("feature")});
        for (int i = 0; i < shownOwn; ++i)
            repo.commitFile(QStringLiteral("f"), QByteArray::number(i), QStringLiteral("shown"));
        repo.checkout(QStringLiteral("main"));
        // The description is a setting of the branch, so it reveals whether a refused deletion
        // removed the settings anyway.
        repo.git(
            {QStringLiteral("config"), QStringLiteral("branch.feature.description"), QStringLiteral("kept")});
        const Repository repository = repo.repository();
        // Notes the tip before the branch moves. The deletion gets it later as the state that the
        // user saw.
        const QString shown = repository.branchTip(QStringLiteral("feature"));
        QCOMPARE(repository.commitsOnlyOn(QStringLiteral("feature"), shown).size(), shownOwn);

        // Another worktree adds five commits to the branch, then leaves it.
        QTemporaryDir elsewhere;
        const QString other = elsewhere.path() + QStringLiteral("/wt");
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), other,
                  QStringLiteral("feature")});
        // Worktrees share their branches, so these commits move feature for the main repository as
        // well. They are made with --allow-empty because only the number matters.
        for (int i = 0; i < 5; ++i)
            Git(other).run({QStringLiteral("commit"), QStringLiteral("--quiet"),
                            QStringLiteral("--allow-empty"), QStringLiteral("-m"),
                            QStringLiteral("unseen %1").arg(i)});
        // Detaching releases the branch. Otherwise the deletion would be refused because a
        // worktree uses it, not because it moved.
        Git(other).run({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        const QString moved = repository.branchTip(QStringLiteral("feature"));

        try {
            repository.deleteBranch(QStringLiteral("feature"), shown, force);
            QFAIL("deleted a branch that moved");
        } catch (const Repository::BranchMoved& error) {
            // The count is taken at the new tip: 0 + 5 in the first row and 1 + 5 in the second.
            QCOMPARE(error.onlyHere, shownOwn + 5);
            QCOMPARE(error.errorDescription(),
                     QStringLiteral("feature changed after it was shown, and %1 commits on it are now on no "
                                    "other branch. Look at it again.")
                         .arg(shownOwn + 5));
        }
        // Deleting a branch also removes its settings and its reflog, so the test checks that all
        // three have survived. The first reflog entry is the newest and must be the moved tip.
        QCOMPARE(repository.branchTip(QStringLiteral("feature")), moved);
        QCOMPARE(repo.git({QStringLiteral("config"), QStringLiteral("branch.feature.description")}).trimmed(),
                 QStringLiteral("kept"));
        QCOMPARE(repo.git({QStringLiteral("reflog"), QStringLiteral("--format=%H"),
                           QStringLiteral("refs/heads/feature")})
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                     .first(),
                 moved);

        // Shown again, it goes with its settings and its reflog.
        repository.deleteBranch(QStringLiteral("feature"), moved, true);
        // With the current tip the deletion goes through. It is forced, since the five new commits
        // are on no other branch.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.branchTip(QStringLiteral("feature")));
        QVERIFY(!repo.git({QStringLiteral("config"), QStringLiteral("--list")}).contains(u"branch.feature."));
        QVERIFY(!QFileInfo::exists(repo.file(QStringLiteral(".git/logs/refs/heads/feature"))));
    }

    void aForcedDeletionLeavesABranchThatAWorktreeUses_data() {
        // Holds the git command that is run in the other worktree; an empty list leaves the branch
        // simply checked out there.
        QTest::addColumn<QStringList>("use");
        QTest::newRow("checked out") << QStringList();
        // The step "false" fails after the first commit is replayed, so the rebase stops halfway
        // with HEAD detached.
        QTest::newRow("rebasing") << QStringList{QStringLiteral("rebase"), QStringLiteral("--quiet"),
                                                 QStringLiteral("--exec"), QStringLiteral("false"),
                                                 QStringLiteral("HEAD~1")};
        // feature is two commits ahead of main, so HEAD~2 is the good end, and git checks out a
        // commit to test with HEAD detached.
        QTest::newRow("bisecting") << QStringList{QStringLiteral("bisect"), QStringLiteral("start"),
                                                  QStringLiteral("HEAD"), QStringLiteral("HEAD~2")};
    }
    void aForcedDeletionLeavesABranchThatAWorktreeUses() {
        QFETCH(QStringList, use);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "a\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("feature")});
        repo.commitFile(QStringLiteral("f"), "f\n", QStringLiteral("own"));
        repo.commitFile(QStringLiteral("g"), "g\n", QStringLiteral("own too"));
        repo.checkout(QStringLiteral("main"));
        QTemporaryDir elsewhere;
        const QString other = elsewhere.path() + QStringLiteral("/wt");
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), other,
                  QStringLiteral("feature")});
        if (!use.isEmpty()) {
            try {
                Git(other).run(use);
            } catch (const GitError&) {
                // The rebase stops at its failing step, as meant.
            }
            // HEAD names no branch now. The deletion therefore cannot learn from HEAD alone that
            // feature is in use.
            QVERIFY(!Repository(other).currentBranch());
        }
        const Repository repository = repo.repository();
        const QString tip = repository.branchTip(QStringLiteral("feature"));
        try {
            // The tip is current and force is set, so neither a moved branch nor unmerged commits
            // can be the reason for the refusal.
            repository.deleteBranch(QStringLiteral("feature"), tip, true);
            QFAIL("deleted a branch in use");
        } catch (const PlainError& error) {
            // The message names the worktree that holds the branch, also while that worktree is
            // rebasing or bisecting.
            QCOMPARE(error.errorDescription(),
                     QStringLiteral("Cannot delete branch 'feature' checked out at '%1'").arg(other));
        }
        QCOMPARE(repository.branchTip(QStringLiteral("feature")), tip);
    }

    void previewOfAFastForwardAndOfNothingNew() {
        Fork fork;
        TempRepo& repo = fork.repo;
        repo.checkout(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("new.txt"), "1\n", QStringLiteral("one"));
        repo.commitFile(QStringLiteral("shared.txt"), "changed\n", QStringLiteral("two"));
        repo.checkout(QStringLiteral("main"));
        const Repository repository = repo.repository();

        // main has not moved since topic began, so two commits come in as a fast-forward. Commits
        // are listed newest first and files by name.
        const MergePreview ahead = repository.mergePreview(QStringLiteral("topic"));
        QCOMPARE(subjects(ahead.incoming), QStringList({QStringLiteral("two"), QStringLiteral("one")}));
        QCOMPARE(ahead.incomingCount, 2);
        QCOMPARE(ahead.files, QStringList({QStringLiteral("new.txt"), QStringLiteral("shared.txt")}));
        QVERIFY(ahead.fastForward);
        QCOMPARE(ahead.conflicts, QStringList());

        // HEAD's own tip is a fast-forward of nothing.
        const MergePreview self = repository.mergePreview(QStringLiteral("main"));
        QVERIFY(self.fastForward);
        QCOMPARE(self.incoming, QList<Commit>());
        QCOMPARE(self.conflicts, QStringList());

        // A branch that HEAD already contains brings nothing.
        repo.checkout(QStringLiteral("topic"));
        // Puts HEAD one commit past main, so that main is contained without being the same commit.
        repo.commitFile(QStringLiteral("later"), "1\n");
        const MergePreview contained = repository.mergePreview(QStringLiteral("main"));
        // The values are incoming commits, their count, files, fast-forward and conflicts. Unlike
        // HEAD's own tip above, a branch that lies behind HEAD is no fast-forward. The empty list
        // means "no conflicts", which differs from having no answer.
        QCOMPARE(contained, (MergePreview{{}, 0, {}, false, QStringList()}));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.mergePreview(QStringLiteral("missing")));
    }

    void previewOfACleanMergeAndOfConflicts() {
        Fork fork;
        TempRepo& repo = fork.repo;
        // main and topic both change the third line, which makes the conflict; the first two lines
        // stay equal.
        repo.commitFile(QStringLiteral("shared.txt"), "one\ntwo\nmain\n", QStringLiteral("on main"));
        repo.checkout(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("elsewhere"), "1\n", QStringLiteral("clean"));
        // Marks topic before the clash, so one history serves both previews.
        repo.branch(QStringLiteral("clean"));
        repo.commitFile(QStringLiteral("shared.txt"), "one\ntwo\ntopic\n", QStringLiteral("clash"));
        repo.checkout(QStringLiteral("main"));
        const Repository repository = repo.repository();

        const MergePreview clean = repository.mergePreview(QStringLiteral("clean"));
        QCOMPARE(subjects(clean.incoming), QStringList({QStringLiteral("clean")}));
        QCOMPARE(clean.files, QStringList({QStringLiteral("elsewhere")}));
        QVERIFY(!clean.fastForward);
        QCOMPARE(clean.conflicts, QStringList());

        const MergePreview clash = repository.mergePreview(QStringLiteral("topic"));
        // The count includes the harmless commit below the clash, and the files cover both
        // commits, but only the file changed on both sides is a conflict.
        QCOMPARE(clash.incomingCount, 2);
        QCOMPARE(clash.files, QStringList({QStringLiteral("elsewhere"), QStringLiteral("shared.txt")}));
        QVERIFY(!clash.fastForward);
        QCOMPARE(clash.conflicts, QStringList({QStringLiteral("shared.txt")}));
        // Nothing was touched.
        QCOMPARE(repository.uncommittedPaths(), QStringList());
        // The preview must not leave a merge under way.
        QVERIFY(!repository.isMerging());
    }

    // Names that git would quote on a line of their own come back as they are.
    void previewNamesFilesAsTheyAre() {
        TempRepo repo;
        // On separate lines git puts such names in quotes and escapes them, as it does with
        // backslashes and tabs. The file changes on both sides, so its name passes through the
        // list of files and the list of conflicts.
        const QString quoted = QStringLiteral("say \"hi\".txt");
        repo.commitFile(quoted, "1\n");
        repo.branch(QStringLiteral("topic"));
        repo.commitFile(quoted, "2\n");
        repo.checkout(QStringLiteral("topic"));
        repo.commitFile(quoted, "3\n");
        repo.commitFile(QStringLiteral("back\\slash"), "1\n");
        repo.commitFile(QStringLiteral("tab\there"), "1\n");
        repo.checkout(QStringLiteral("main"));

        const MergePreview preview = repo.repository().mergePreview(QStringLiteral("topic"));
        QCOMPARE(preview.files,
                 QStringList({QStringLiteral("back\\slash"), quoted, QStringLiteral("tab\there")}));
        QCOMPARE(preview.conflicts, QStringList{quoted});
        // With two revisions the common ancestor is not given. The longer call below names it
        // first: HEAD~1 is the commit where topic began, so both calls must find the same
        // conflict.
        QCOMPARE(MergeTree::conflicts(Git(repo.path()), QStringLiteral("HEAD"), QStringLiteral("topic")),
                 QStringList{quoted});
        QCOMPARE(MergeTree::conflicts(Git(repo.path()), QStringLiteral("HEAD~1"), QStringLiteral("HEAD"),
                                      QStringLiteral("topic")),
                 QStringList{quoted});
    }

    void previewOfUnrelatedHistories() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "1\n");
        // Starts a history without a parent, so the two branches have no common ancestor.
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                  QStringLiteral("other")});
        repo.commitFile(QStringLiteral("dir/b"), "1\n", QStringLiteral("other root"));
        repo.commitFile(QStringLiteral("c \"quoted\""), "1\n", QStringLiteral("other tip"));
        repo.checkout(QStringLiteral("main"));

        const MergePreview preview = repo.repository().mergePreview(QStringLiteral("other"));
        QCOMPARE(subjects(preview.incoming),
                 QStringList({QStringLiteral("other tip"), QStringLiteral("other root")}));
        // Both files of the other branch count as incoming, also the one in a directory, and
        // main's own file "a" is absent.
        QCOMPARE(preview.files, QStringList({QStringLiteral("c \"quoted\""), QStringLiteral("dir/b")}));
        QVERIFY(!preview.fastForward);
        // git refuses to merge them: no answer.
        QCOMPARE(preview.conflicts, std::nullopt);
    }

    void previewReadsALimitedLogButCountsEverything() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "1\n");
        // Goes past the limit by five, so the shortened list and the full count must differ.
        const int total = MergePreview::incomingLimit + 5;
        // The stream first sets the new branch to main, and the commits that follow continue from
        // there. A single process thus makes all of them, without one git call per commit.
        QString stream = QStringLiteral("reset refs/heads/long\nfrom refs/heads/main\n\n");
        // "data 3" announces three bytes: the letter, one digit and a line break. The remainder
        // keeps the number to one digit, so n = 12 writes "c2"; two digits would put the stream
        // out of step. The times rise by one second per commit.
        for (int n = 0; n < total; ++n)
            stream += QStringLiteral("commit refs/heads/long\ncommitter C <c@x> %1 +0000\ndata 3\nc%2\n\n")
                          .arg(1700000000 + n)
                          .arg(n % 10);
        repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
        const MergePreview preview = repo.repository().mergePreview(QStringLiteral("long"));
        QCOMPARE(preview.incoming.size(), MergePreview::incomingLimit);
        QCOMPARE(preview.incomingCount, total);
        QVERIFY(preview.fastForward);
    }

    void mergeInEachStyle() {
        // Fixes the order of the styles as well as their number.
        QCOMPARE(QList<MergeStyle>(allMergeStyles.cbegin(), allMergeStyles.cend()),
                 QList<MergeStyle>({MergeStyle::standard, MergeStyle::noFastForward, MergeStyle::squash}));
        Fork fork;
        TempRepo& repo = fork.repo;
        repo.checkout(QStringLiteral("topic"));
        const QString topic = repo.commitFile(QStringLiteral("t"), "1\n");
        repo.checkout(QStringLiteral("main"));
        // Remembers main before the first merge, so that each style starts from the same commit.
        repo.branch(QStringLiteral("start"));
        const Repository repository = repo.repository();
        // Prints the parents of HEAD in order; two hashes mean a merge commit.
        const auto parents = [&] {
            return repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%P")})
                .trimmed();
        };

        // main has nothing of its own, so the standard style just moves it to topic's tip without
        // a new commit.
        repository.merge(QStringLiteral("topic"), MergeStyle::standard);
        QCOMPARE(repo.head(), topic);

        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                  QStringLiteral("start")});
        repository.merge(QStringLiteral("topic"), MergeStyle::noFastForward);
        // A merge commit is made although a fast-forward was possible: main's old tip is the first
        // parent, topic the second.
        QCOMPARE(parents(), fork.base + QLatin1Char(' ') + topic);

        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                  QStringLiteral("start")});
        repository.merge(QStringLiteral("topic"), MergeStyle::squash);
        // A squash leaves HEAD in place and only stages the change. Git records no merge in
        // progress for it, so isMerging stays false although nothing is committed yet.
        QCOMPARE(repo.head(), fork.base);
        QCOMPARE(
            repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
            QStringLiteral("t\n"));
        QVERIFY(!repository.isMerging());
        // Taken as a branch name, this must fail; it must not run git's own abort.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.merge(QStringLiteral("--abort"), MergeStyle::standard));
    }

    void conflictedMergeCanBeAborted() {
        Fork fork;
        TempRepo& repo = fork.repo;
        repo.commitFile(QStringLiteral("shared.txt"), "main\n");
        repo.checkout(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("shared.txt"), "topic\n");
        repo.checkout(QStringLiteral("main"));
        const QString head = repo.head();
        const Repository repository = repo.repository();

        QVERIFY(!repository.isMerging());
        // The failed call still leaves a merge in progress, which the caller has to finish or
        // abort.
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.merge(QStringLiteral("topic"), MergeStyle::noFastForward));
        QVERIFY(repository.isMerging());
        repository.mergeAbort();
        QVERIFY(!repository.isMerging());
        // The abort brings back both the tip and the content of the file from before the merge.
        QCOMPARE(repo.head(), head);
        QCOMPARE(repo.read(QStringLiteral("shared.txt")), QByteArray("main\n"));
        // Aborting needs a merge under way, so a second call throws.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.mergeAbort());
        // For a directory that does not exist the answer is simply no, without an error.
        QVERIFY(!Repository(repo.file(QStringLiteral("missing"))).isMerging());
    }
};

CORVASK_TEST_MAIN(BranchesTest)
#include "test_branches.moc"
