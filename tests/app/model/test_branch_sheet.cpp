/*
 * Pins the id of the sheet that each BranchSheet factory call makes: a prefix for the kind of
 * sheet and, where the sheet has a subject, a colon and that subject's name or hash. The data slot
 * builds the sheets and stores only their ids beside the expected text, and Qt Test then runs the
 * comparing slot once per row.
 */
#include "app/model/branch_sheet.h"
#include "support/isolation.h"

#include <QTest>

using namespace corvask;

namespace {

Commit commitWith(const QString& hash) {
    Commit commit;
    commit.hash = hash;
    return commit;
}

Stash stashWith(const QString& hash) {
    Stash stash;
    stash.hash = hash;
    return stash;
}

// Only the name is set and the kind keeps its default, so the rows that use this show how the name
// enters the id, not how a kind is handled.
BranchRef remoteRef(const QString& name) {
    BranchRef ref;
    ref.name = name;
    return ref;
}

} // namespace

class BranchSheetTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void idNamesTheSheet_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        const Commit older = commitWith(QStringLiteral("o1"));
        const Commit middle = commitWith(QStringLiteral("m1"));
        const Commit newer = commitWith(QStringLiteral("n1"));
        // The id is taken while the table is built, so the columns hold plain strings and
        // BranchSheet need not be a type that Qt Test can store.
        const auto row = [](const char* name, const BranchSheet& sheet, const QString& expected) {
            QTest::newRow(name) << sheet.id() << expected;
        };
        row("switch", BranchSheet::switchTo(QStringLiteral("main")), QStringLiteral("switch:main"));
        // This row and the next differ only in the label and expect the same id: the commit
        // identifies the sheet, the label does not.
        row("new branch", BranchSheet::newBranch(QStringLiteral("abc"), QStringLiteral("label one")),
            QStringLiteral("new:abc"));
        row("new branch, other label", BranchSheet::newBranch(QStringLiteral("abc"), QStringLiteral("two")),
            QStringLiteral("new:abc"));
        row("rename", BranchSheet::rename(QStringLiteral("x")), QStringLiteral("rename:x"));
        row("delete", BranchSheet::delete_(QStringLiteral("x")), QStringLiteral("delete:x"));
        row("track", BranchSheet::track(remoteRef(QStringLiteral("origin/main"))),
            QStringLiteral("track:origin/main"));
        row("merge", BranchSheet::merge(QStringLiteral("x")), QStringLiteral("merge:x"));
        // A single commit is written as a range from its first parent to itself, so n1 becomes
        // n1^1..n1.
        row("revert one", BranchSheet::commit(CommitOperation::revert, CommitSelection::one(newer)),
            QStringLiteral("revert:n1^1..n1"));
        // Only the two ends of a range enter the id. The next row adds m1 between o1 and n1 and
        // still expects o1..n1, so two selections with the same ends share an id.
        row("cherry-pick range",
            BranchSheet::commit(CommitOperation::cherryPick,
                                CommitSelection::range(older, newer, {newer, older})),
            QStringLiteral("cherryPick:o1..n1"));
        row("cherry-pick range, other commits",
            BranchSheet::commit(CommitOperation::cherryPick,
                                CommitSelection::range(older, newer, {newer, middle, older})),
            QStringLiteral("cherryPick:o1..n1"));
        row("stash branch", BranchSheet::stashBranch(stashWith(QStringLiteral("s1"))),
            QStringLiteral("stashBranch:s1"));
        row("drop stash", BranchSheet::dropStash(stashWith(QStringLiteral("s1"))),
            QStringLiteral("dropStash:s1"));
        row("new tag", BranchSheet::newTag(QStringLiteral("abc"), QStringLiteral("l")),
            QStringLiteral("newTag:abc"));
        row("rebase", BranchSheet::rebase(QStringLiteral("main")), QStringLiteral("rebase:main"));
        row("interactive rebase", BranchSheet::interactiveRebase(older),
            QStringLiteral("interactiveRebase:o1"));
        row("delete tag",
            BranchSheet::deleteTag(BranchRef{BranchRef::Kind::tag, QStringLiteral("v1"), {}, {}, {}}),
            QStringLiteral("deleteTag:v1"));
        row("reset", BranchSheet::reset(older), QStringLiteral("reset:o1"));
        row("delete remote branch", BranchSheet::deleteRemoteBranch(remoteRef(QStringLiteral("origin/x"))),
            QStringLiteral("deleteRemoteBranch:origin/x"));
        // Sheets without a subject have the bare prefix as their id, with no colon.
        row("clean up", BranchSheet::cleanUp(), QStringLiteral("cleanUp"));
        row("submodules", BranchSheet::submodules(), QStringLiteral("submodules"));
        row("remotes", BranchSheet::remotes(), QStringLiteral("remotes"));
        row("reflog", BranchSheet::reflog(), QStringLiteral("reflog"));
    }
    void idNamesTheSheet() {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(id, expected);
    }
};

CORVASK_TEST_MAIN(BranchSheetTest)
#include "test_branch_sheet.moc"
