/*
 * Runs a table of Repository operations on a throwaway repository in which a branch, and at times
 * a tag or a remote, has a name that starts with a dash. Each test row pairs one table entry with
 * one such name; the slot builds a new Fixture for it, runs the entry's lambda and then looks for
 * files git may have written by mistake. The lambdas change state through Repository and mostly
 * check the outcome with plain git through TempRepo, so a name read as an option shows up as a
 * wrong ref, file or branch. The table index links the data rows to the slot, so both must read
 * the same list.
 */
#include "kit/git/repository.h"
#include "kit/history/bisect_status.h"
#include "kit/history/branch_ref.h"
#include "kit/history/commit.h"
#include "kit/history/commit_comparison.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_operation_preview.h"
#include "kit/history/commit_signature.h"
#include "kit/history/commit_span.h"
#include "kit/history/log_scope.h"
#include "kit/history/merge_preview.h"
#include "kit/history/merge_style.h"
#include "kit/history/rebase_preview.h"
#include "kit/history/rebase_step.h"
#include "kit/history/reset_mode.h"
#include "kit/history/reset_preview.h"
#include "kit/history/stash.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QDirIterator>
#include <functional>

using namespace corvask;
using namespace corvask::testing;

namespace {

// main: one, two. A branch of the name points at "side", made on one.
struct Fixture {
    // The fields are declared before the constructor body fills them by running git, and repo must
    // exist by then. The three strings one, two and side hold the hashes that commitFile returns,
    // and name holds the short name, so checks on refs put refs/heads/ or refs/tags/ before it.
    TempRepo repo;
    QString name;
    QString one, two, side;

    explicit Fixture(QString refName) : name(std::move(refName)) {
        one = repo.commitFile(QStringLiteral("f"), "one\n", QStringLiteral("one"));
        two = repo.commitFile(QStringLiteral("f"), "two\n", QStringLiteral("two"));
        // Starting at one rather than at main's tip makes the histories diverge: main has f as
        // "two\n" and no s, while side has f as "one\n" and a new s. The merge, rebase and reset
        // checks all count on this shape.
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"),
                  QStringLiteral("side"), one});
        side = repo.commitFile(QStringLiteral("s"), "side\n", QStringLiteral("side"));
        // The operations start with main checked out, so HEAD is two and the named branch is never
        // the current one at the start.
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        // update-ref writes the full ref path directly. The usual branch commands refuse a name
        // that starts with a dash, so they could not set this up.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/") + name, side});
    }

    // A tag of the name in place of the branch, as a fetch brings it.
    void makeItATag() const {
        // The tag is written before the branch goes, and both point at side, so hashes expected
        // for the name stay the same. Afterwards the short name can resolve through refs/tags/
        // alone.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/") + name, side});
        repo.git({QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("refs/heads/") + name});
    }

    Repository repository() const { return repo.repository(); }
    QString resolve(const QString& ref) const {
        // The --end-of-options argument makes rev-parse take whatever follows as a revision, so
        // the check itself cannot misread the name. The trim drops the newline git prints after
        // the hash.
        return repo
            .git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--end-of-options"),
                  ref})
            .trimmed();
    }
    bool refExists(const QString& ref) const {
        // for-each-ref succeeds and prints nothing when no ref matches, so a missing ref gives
        // false rather than a failed command. Callers pass full paths such as refs/heads/main.
        return !repo.git({QStringLiteral("for-each-ref"), ref}).isEmpty();
    }
    std::shared_ptr<TempRepo> remote() {
        std::shared_ptr<TempRepo> bare = repo.addBareRemote();
        // Just main is pushed, so the remote does not have the odd name until an operation pushes
        // it there.
        repo.git(
            {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")});
        return bare;
    }
};

using Operation = std::function<void(Fixture&)>;

QString remoteRef(const TempRepo& bare, const QString& ref) {
    // Gives the hash the ref has on the remote, or an empty string when the ref is not there.
    // Comparing with QString() therefore checks that it is gone, since Qt treats null and empty
    // strings as equal.
    return bare.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname)"), ref})
        .trimmed();
}

const QList<std::pair<const char*, Operation>>& operations() {
    // Built once on first use and kept, so an index stored in a data row still means the same
    // entry when the slot runs. QCOMPARE and QVERIFY normally return from the function they stand
    // in, which here is the lambda: a failed check skips the rest of its entry, not the rest of
    // the slot.
    static const QList<std::pair<const char*, Operation>> list{
        {"soft reset keeps the work",
         [](Fixture& x) {
             // The uncommitted text is the witness: with --hard as the name, taking it for the
             // option would put the committed content back into f.
             x.repo.write(QStringLiteral("f"), "work\n");
             x.repository().reset(x.name, ResetMode::soft);
             QCOMPARE(x.repo.head(), x.side);
             QCOMPARE(x.repo.read(QStringLiteral("f")), QByteArray("work\n"));
             // The path :f reads the index. A soft reset moves HEAD alone, so the index still
             // holds f from two.
             QCOMPARE(x.repo.git({QStringLiteral("show"), QStringLiteral(":f")}), QStringLiteral("two\n"));
         }},
        {"mixed reset keeps the work",
         [](Fixture& x) {
             x.repo.write(QStringLiteral("f"), "work\n");
             x.repository().reset(x.name, ResetMode::mixed);
             QCOMPARE(x.repo.head(), x.side);
             QCOMPARE(x.repo.read(QStringLiteral("f")), QByteArray("work\n"));
             // A mixed reset also resets the index to the target, and side was made on one, so the
             // index now has "one\n" while the file keeps "work\n".
             QCOMPARE(x.repo.git({QStringLiteral("show"), QStringLiteral(":f")}), QStringLiteral("one\n"));
         }},
        {"soft reset to a tag keeps the work",
         [](Fixture& x) {
             x.makeItATag();
             x.repo.write(QStringLiteral("f"), "work\n");
             x.repository().reset(x.name, ResetMode::soft);
             QCOMPARE(x.repo.head(), x.side);
             QCOMPARE(x.repo.read(QStringLiteral("f")), QByteArray("work\n"));
         }},
        {"hard reset",
         [](Fixture& x) {
             x.repository().reset(x.name, ResetMode::hard);
             QCOMPARE(x.repo.head(), x.side);
             QCOMPARE(x.repo.read(QStringLiteral("s")), QByteArray("side\n"));
         }},
        {"reset preview",
         [](Fixture& x) {
             const ResetPreview preview = x.repository().resetPreview(x.name);
             // Going from two to side brings in one commit, because one is already in both
             // histories.
             QCOMPARE(preview.arriving.size(), 1);
             QCOMPARE(preview.arriving.first().hash, x.side);
         }},
        {"patch files from the name",
         [](Fixture& x) {
             // The name is the start of this span and main its end. What main has beyond the name
             // is two; one is an ancestor of both, so it must give no patch.
             const QString patch = QString::fromUtf8(
                 x.repository().formatPatch(CommitSpan::fromStart(x.name, QStringLiteral("main"))));
             QVERIFY(patch.contains(QStringLiteral("Subject: [PATCH] two")));
             QVERIFY(!patch.contains(QStringLiteral("Subject: [PATCH] one")));
         }},
        {"patch file of the name",
         [](Fixture& x) {
             // Here the name is both the end of the span and its listed commit, so it reaches git
             // in a different place than in the entry above.
             const QString patch =
                 QString::fromUtf8(x.repository().formatPatch(CommitSpan{x.one, x.name, {x.name}, false}));
             QVERIFY(patch.contains(QStringLiteral("Subject: [PATCH] side")));
         }},
        {"detached checkout",
         [](Fixture& x) {
             x.repository().checkoutDetached(x.name);
             QCOMPARE(x.repo.head(), x.side);
             QCOMPARE(x.repository().currentBranch(), std::nullopt);
         }},
        {"switch",
         [](Fixture& x) {
             x.repository().switchBranch(x.name, false);
             QCOMPARE(x.repository().currentBranch(), x.name);
         }},
        {"switch with a stash",
         [](Fixture& x) {
             // The new file makes the working tree dirty before the switch.
             x.repo.write(QStringLiteral("new"), "new\n");
             x.repository().switchBranch(x.name, true);
             QCOMPARE(x.repository().currentBranch(), x.name);
         }},
        {"create a branch from it",
         [](Fixture& x) {
             // createBranch also checks the new branch out, hence the checks on HEAD; for
             // createBranchAt, the next entry, the ref alone is checked.
             x.repository().createBranch(QStringLiteral("made"), x.name);
             QCOMPARE(x.repository().currentBranch(), QStringLiteral("made"));
             QCOMPARE(x.repo.head(), x.side);
         }},
        {"create a branch at it",
         [](Fixture& x) {
             x.repository().createBranchAt(QStringLiteral("made"), x.name);
             QCOMPARE(x.resolve(QStringLiteral("refs/heads/made")), x.side);
         }},
        {"rename",
         [](Fixture& x) {
             x.repository().renameBranch(x.name, QStringLiteral("renamed"));
             QCOMPARE(x.resolve(QStringLiteral("refs/heads/renamed")), x.side);
             QVERIFY(!x.refExists(QStringLiteral("refs/heads/") + x.name));
         }},
        {"delete",
         [](Fixture& x) {
             // The branch's commit is not on main, so git would refuse an unforced delete here.
             // Checking main as well shows that no other branch was taken instead.
             x.repository().deleteBranch(x.name, {}, true);
             QVERIFY(!x.refExists(QStringLiteral("refs/heads/") + x.name));
             QVERIFY(x.refExists(QStringLiteral("refs/heads/main")));
         }},
        {"merged and only-on",
         [](Fixture& x) {
             QVERIFY(x.repository().mergedBranchNames(x.name).contains(QStringLiteral("side")));
             // While the branch side points at the same commit, nothing is on the named branch
             // alone. Once side is deleted below, its commit is, and the result lists it by its
             // subject, "side"; one stays out because main has it.
             QCOMPARE(x.repository().commitsOnlyOn(x.name), QStringList());
             x.repo.git({QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("-D"),
                         QStringLiteral("side")});
             QCOMPARE(x.repository().commitsOnlyOn(x.name), QStringList{QStringLiteral("side")});
         }},
        {"merge preview and merge",
         [](Fixture& x) {
             const MergePreview preview = x.repository().mergePreview(x.name);
             QCOMPARE(preview.incoming.size(), 1);
             QCOMPARE(preview.files, QStringList{QStringLiteral("s")});
             x.repository().merge(x.name, MergeStyle::noFastForward);
             // The second parent of a merge commit is the tip that was merged in, so this shows
             // both that a merge commit was made and that it took the name's commit.
             QCOMPARE(x.resolve(QStringLiteral("HEAD^2")), x.side);
         }},
        {"rebase preview and rebase",
         [](Fixture& x) {
             QCOMPARE(x.repository().rebasePreview(x.name).incoming.size(), 1);
             x.repository().rebase(x.name);
             // The rebase replays two on top of side, so the new HEAD's parent must be side
             // itself.
             QCOMPARE(x.resolve(QStringLiteral("HEAD~1")), x.side);
         }},
        {"interactive rebase",
         [](Fixture& x) {
             x.repository().interactiveRebase(x.name,
                                              {RebaseStep{x.two, RebaseStep::Action::pick, std::nullopt}});
             QCOMPARE(x.resolve(QStringLiteral("HEAD~1")), x.side);
         }},
        {"cherry-pick preview and cherry-pick",
         [](Fixture& x) {
             // The start of a span is left out: name~1 is one, so the span holds side alone and
             // the preview lists one file, s. The suffix also tests the name inside a longer
             // revision expression.
             const CommitSpan span = CommitSpan::fromStart(x.name + QStringLiteral("~1"), x.name);
             QCOMPARE(x.repository().commitOperationPreview(CommitOperation::cherryPick, span).files.size(),
                      1);
             x.repository().perform(CommitOperation::cherryPick, span, true, std::nullopt);
             QCOMPARE(x.repo.read(QStringLiteral("s")), QByteArray("side\n"));
         }},
        {"revert",
         [](Fixture& x) {
             // main is moved to side first so that the commit to revert is in its history and s
             // exists. Reverting the commit that added s must then remove it.
             x.repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), x.side});
             x.repository().perform(CommitOperation::revert,
                                    CommitSpan{x.name + QStringLiteral("^1"), x.name, {x.name}, false}, true,
                                    std::nullopt);
             QVERIFY(!x.repo.exists(QStringLiteral("s")));
         }},
        {"log, search and reachability",
         [](Fixture& x) {
             const Repository repository = x.repository();
             // The checks below are reads that leave the repository as it is, so they share one
             // fixture. Most expect a result that belongs to side, which a lookup falling back to
             // HEAD would not give.
             QCOMPARE(repository.log(LogScope::ref(x.name), std::nullopt, 10, 0).first().hash, x.side);
             QCOMPARE(
                 repository.searchLog(LogScope::ref(x.name), QStringLiteral("side"), std::nullopt, 10).size(),
                 1);
             QCOMPARE(repository.searchCode(LogScope::ref(x.name), QStringLiteral("side"), std::nullopt, 10)
                          .size(),
                      1);
             QCOMPARE(repository.commitsAhead(x.name, 10).size(), 1);
             QCOMPARE(repository.hashesReachable(x.name, QStringLiteral("main")), QSet<QString>{x.side});
             QCOMPARE(repository.mergeBase(x.name), x.one);
             QCOMPARE(repository.fileData(QStringLiteral("s"), x.name), QByteArray("side\n"));
             QVERIFY(repository.isAncestor(x.one, x.name));
             // The negative case matters as much as the positive one above: side is not on main,
             // so an answer of true for every input would fail here.
             QVERIFY(!repository.isAncestor(x.name, QStringLiteral("main")));
             QCOMPARE(repository.shortHash(x.name), x.side.left(7));
             QVERIFY(repository.revisionName(x.name));
             QCOMPARE(repository.signature(x.name), std::nullopt);
         }},
        {"comparison",
         [](Fixture& x) {
             const CommitComparison comparison = x.repository().compare(x.one, x.name);
             QCOMPARE(comparison.diff.size(), 1);
             QCOMPARE(comparison.between->size(), 1);
         }},
        {"bisect",
         [](Fixture& x) {
             // The name is the bad end and one the good end. Just one commit, side, lies between
             // them, so git names it as the first bad commit at once, with no step to mark by
             // hand.
             QVERIFY(x.repository().bisectStart(x.name, x.one));
             QCOMPARE(x.repository().bisectStatus()->firstBad, x.side);
             x.repository().bisectReset();
         }},
        {"tags",
         [](Fixture& x) {
             // The first tag is made while the name is a branch, the second after it has become a
             // tag, so both kinds of ref serve as a target.
             x.repository().createTag(QStringLiteral("light"), x.name, QString());
             x.makeItATag();
             x.repository().createTag(QStringLiteral("annotated"), x.name, QStringLiteral("note"));
             QCOMPARE(x.resolve(QStringLiteral("light")), x.side);
             // An annotated tag is an object of its own with its own hash; ^{commit} follows it to
             // the commit it marks.
             QCOMPARE(x.resolve(QStringLiteral("annotated^{commit}")), x.side);
             x.repository().deleteTag(x.name, std::nullopt);
             QVERIFY(!x.refExists(QStringLiteral("refs/tags/") + x.name));
         }},
        {"branch from a stash",
         [](Fixture& x) {
             x.repo.write(QStringLiteral("f"), "work\n");
             x.repository().stashPush(QStringLiteral("saved"), false, std::nullopt);
             const Stash stash = x.repository().stashes().first();
             // git takes no new branch name that starts with "-", and says so.
             try {
                 x.repository().branchFromStash(x.name + QStringLiteral("-new"), stash);
                 QFAIL("a branch name starting with - was taken");
             } catch (const GitError& error) {
                 // The wording of the error is the proof: git judged the text as a branch name. An
                 // unknown option would also fail, but with another message.
                 QVERIFY2(error.errorDescription().contains(QStringLiteral("not a valid branch name")),
                          qPrintable(error.errorDescription()));
             }
             // The same stash is used again, so the refused attempt must have left it in place.
             // The restored "work\n" shows it was applied.
             x.repository().branchFromStash(QStringLiteral("new"), stash);
             QCOMPARE(x.repository().currentBranch(), QStringLiteral("new"));
             QCOMPARE(x.repo.read(QStringLiteral("f")), QByteArray("work\n"));
         }},
        {"worktrees",
         [](Fixture& x) {
             // Both folders lie beside the repository rather than in it, so the entry removes them
             // itself at the end.
             const QString made = x.repo.path() + QStringLiteral("-made");
             const QString existing = x.repo.path() + QStringLiteral("-existing");
             x.repository().addWorktreeWithNewBranch(made, QStringLiteral("made"), x.name);
             QCOMPARE(x.resolve(QStringLiteral("refs/heads/made")), x.side);
             // This worktree checks out the named branch itself, which git allows because main is
             // the one checked out in the repository.
             x.repository().addWorktree(existing, x.name);
             QCOMPARE(Repository(existing).currentBranch(), x.name);
             x.repository().removeWorktree(made);
             x.repository().removeWorktree(existing);
         }},
        {"push, fetch, track and delete on a remote",
         [](Fixture& x) {
             const std::shared_ptr<TempRepo> bare = x.remote();
             x.repository().push(x.name, QStringLiteral("origin"), false);
             QCOMPARE(remoteRef(*bare, QStringLiteral("refs/heads/") + x.name), x.side);
             // From here the branch and a tag share the name, locally and, after pushTag, on the
             // remote. Each later push or delete must therefore act on the right kind of ref.
             x.repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/") + x.name, x.side});
             x.repository().pushTag(x.name, QStringLiteral("origin"));
             QCOMPARE(remoteRef(*bare, QStringLiteral("refs/tags/") + x.name), x.side);
             QCOMPARE(x.repository().remoteTagNames(QStringLiteral("origin")), QSet<QString>{x.name});
             x.repository().fetch(QStringLiteral("origin"));
             x.repository().trackRemoteBranch(QStringLiteral("origin/") + x.name, QStringLiteral("local"),
                                              true);
             QCOMPARE(x.repository().currentBranch(), QStringLiteral("local"));
             QCOMPARE(x.repo.head(), x.side);
             // The remote branch is deleted first and the tag after it, each followed by a check
             // of its own ref on the remote.
             BranchRef ref;
             ref.kind = BranchRef::Kind::remote;
             ref.name = QStringLiteral("origin/") + x.name;
             x.repository().deleteRemoteBranch(ref);
             QCOMPARE(remoteRef(*bare, QStringLiteral("refs/heads/") + x.name), QString());
             x.repository().deleteTag(x.name, QStringLiteral("origin"));
             QCOMPARE(remoteRef(*bare, QStringLiteral("refs/tags/") + x.name), QString());
         }},
        {"a remote of the name",
         [](Fixture& x) {
             const std::shared_ptr<TempRepo> bare = x.remote();
             const Repository repository = x.repository();
             // The odd name now stands for a remote, at the same bare repository as origin, so
             // what is pushed through it can be read from bare.
             repository.addRemote(x.name, bare->path());
             repository.fetch(x.name);
             QVERIFY(x.refExists(QStringLiteral("refs/remotes/") + x.name + QStringLiteral("/main")));
             repository.push(QStringLiteral("side"), x.name, true);
             QCOMPARE(remoteRef(*bare, QStringLiteral("refs/heads/side")), x.side);
             // Nothing has pushed a tag in this entry, so an empty set is right here.
             QCOMPARE(repository.remoteTagNames(x.name), QSet<QString>());
             repository.setRemoteURL(x.name, bare->path());
             repository.renameRemote(x.name, QStringLiteral("renamed"));
             repository.removeRemote(QStringLiteral("renamed"));
             QCOMPARE(repository.remoteNames(), QStringList{QStringLiteral("origin")});
         }},
    };
    return list;
}

// Any file git wrote because it took a name for --output.
QStringList strayFiles(const Fixture& x) {
    // Both the repository and the folder the test runs in are searched, since a relative output
    // path lands wherever git was started. The name --output=owned would leave a file called
    // owned.
    QStringList found;
    for (const QString& folder : {x.repo.path(), QDir::currentPath()}) {
        QDirIterator it(folder, {QStringLiteral("owned")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    return found;
}

} // namespace

// Revisions, refs and remote names come from others (a fetched tag, a pushed branch); none may be
// read as an option, whatever it starts with.
class OptionLikeNamesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyOperationTakesTheNameAsAName_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("name");
        // Every operation is crossed with every name. For example, the first operation gives the
        // rows "soft reset keeps the work, --hard", then the same with -x and with --output=owned,
        // all three carrying index 0.
        for (int i = 0; i < operations().size(); ++i)
            for (const char* name : {"--hard", "-x", "--output=owned"})
                QTest::addRow("%s, %s", operations()[i].first, name) << i << QString::fromLatin1(name);
    }
    void everyOperationTakesTheNameAsAName() {
        QFETCH(int, operation);
        QFETCH(QString, name);
        // A new fixture for each row keeps one operation's resets, renames and deletions from
        // reaching the next.
        Fixture fixture(name);
        try {
            operations()[operation].second(fixture);
        } catch (const Error& error) {
            // Reports git's own description for the row instead of letting the exception leave the
            // slot. QFAIL returns, so the search for stray files is skipped in that case.
            QFAIL(qPrintable(error.errorDescription()));
        }
        // An operation can give the right result and still have written a file on the side, so
        // this is checked after each lambda.
        QCOMPARE(strayFiles(fixture), QStringList());
    }
};

CORVASK_TEST_MAIN(OptionLikeNamesTest)
#include "test_option_like_names.moc"
