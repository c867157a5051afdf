/*
 * Checks which items a commit's menu offers in each state of the repository, and what choosing an
 * item does. All tests share one repository and one model, made once at the start, so a test that
 * changes the branch, scope, operation or sheet puts it back before it ends. A menu is built anew
 * from the model for each check; its items are compared as short texts, or their actions are
 * called directly. Some actions go to callbacks, which are recorded here, and the others show as a
 * sheet or a comparison on the history model. The last test fills real QMenu objects instead.
 */
#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/model/history_state.h"
#include "app/views/history/commit_menu.h"
#include "kit/history/bisect_status.h"
#include "kit/history/pending_operation.h"
#include "log_fixture.h"
#include "support/branch_state_writer.h"
#include "support/history_state_writer.h"
#include "support/view_model.h"
#include "support/widgets_test_main.h"

#include <QMenu>
#include <QTest>
#include <QWidgetAction>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The items as short texts: "-" for a divider, "(off) " before a disabled item, " / " before a subtitle.
QStringList texts(const QList<CommitMenu::Item>& items) {
    QStringList list;
    for (const CommitMenu::Item& item : items) {
        // A divider is dealt with first, since it has no title to show. Other items give, for
        // example, "(off) Revert… / The first commit has nothing before it".
        if (item.kind == CommitMenu::Item::Kind::divider) {
            list << QStringLiteral("-");
            continue;
        }
        QString text = (item.enabled ? QString() : QStringLiteral("(off) ")) + item.title;
        if (!item.subtitle.isEmpty()) text += QStringLiteral(" / ") + item.subtitle;
        list << text;
    }
    return list;
}

// What the operations were asked to do.
struct Recorded {
    // Holds one line per call, in the order they were made, so a test can check order and number
    // as well as the commit.
    QStringList calls;
    CommitActions actions() {
        // The callbacks capture this object's address. It must stay where it is, and live at least
        // as long as the menu items that may call them.
        CommitActions made;
        made.reviewSinceCommit = [this](const Commit& c) {
            calls << QStringLiteral("review ") + c.shortHash();
        };
        made.copyCommitID = [this](const Commit& c) { calls << QStringLiteral("copy ") + c.shortHash(); };
        made.openCommitPage = [this](const Commit& c) { calls << QStringLiteral("open ") + c.shortHash(); };
        // The patch callback gets a selection rather than a single commit. For a selection of one
        // commit the title is its short hash, which is why the expected line looks like the
        // others.
        made.savePatch = [this](const CommitSelection& s) { calls << QStringLiteral("patch ") + s.title(); };
        made.startBisect = [this](const Commit& c) { calls << QStringLiteral("bisect ") + c.shortHash(); };
        return made;
    }
};

// Lets a row of the data table name a commit by its part in the history. commitOf() looks it up
// while the row runs, which matters for "selected", as that depends on the model at that moment.
enum class Which { root, merge, fix, selected };

} // namespace

// addColumn() and QFETCH need the enum as a Qt meta type. The macro has to stand at global scope,
// so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Which)

class CommitMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LogRepo> log;
    ViewModel model;

    // Returns a copy, so the commit stays valid when a later change of scope replaces the log it
    // came from.
    Commit commitOf(Which which) const {
        const QString hash = which == Which::root    ? log->root
                             : which == Which::merge ? log->merge
                             : which == Which::fix   ? log->fix
                                                     : HistoryModel::of(*model)->selectedCommit()->hash;
        const CommitLog& commits = HistoryModel::of(*model)->commits();
        // The commit has to be in the loaded log: indexOf() gives -1 for an unknown hash, and at()
        // must not be called with that. Each row of the table therefore needs a scope that lists
        // its commit.
        return commits.at(hashes(commits).indexOf(hash));
    }

  private Q_SLOTS:
    void initTestCase() {
        log = std::make_unique<LogRepo>();
        model = ViewModel(log->repo.path(), WatcherFactory{});
        BranchStateWriter::setBranch(BranchState::of(*model), QStringLiteral("feature"));
        // Loading also leaves feature's newest commit selected. The tests count on that: they read
        // the selection without checking it, and the expected "Compare with" names that commit's
        // hash.
        run(HistoryModel::of(*model)->load(log->repo.repository(), log->repo.path(), QStringLiteral("main")));
    }
    void cleanupTestCase() {
        // The model works on the repository, so it goes first.
        model.reset();
        log.reset();
    }

    void items_data() {
        // Qt Test calls this function once and then runs items() for each row added here, with
        // these columns as its input.
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("scope"); // 0 head, 1 all, 2 the branch main
        QTest::addColumn<bool>("detached");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("bisecting");
        QTest::addColumn<QStringList>("expected");
        const QString head = QStringLiteral("Review Changes Since");
        const QStringList copying{QStringLiteral("-"), QStringLiteral("Copy Hash"),
                                  QStringLiteral("Open on GitHub"), QStringLiteral("Save as Patch…"),
                                  QStringLiteral("-")};
        const QString compare = QStringLiteral("Compare with %1").arg(log->feature.first().left(7));
        const QString reset = QStringLiteral("Reset feature to Here…");
        const QString rebase = QStringLiteral("Interactive Rebase from Here…");
        const QString bisect = QStringLiteral("Bisect: Good Here, Bad at HEAD");
        const QString tag = QStringLiteral("New Tag Here…");
        const QString revert = QStringLiteral("Revert…");

        // The pieces are joined in the order of the menu: leading items, the copying block with a
        // divider on either side, the operations, then Reset behind another divider. For the root
        // commit Revert stays in its place but is disabled and says why, and Bisect is missing.
        QTest::newRow("root commit") << Which::root << 0 << false << false << false
                                     << QStringList{head, compare} + copying +
                                            QStringList{
                                                QStringLiteral("(off) Revert… / The first commit has nothing "
                                                               "before it"),
                                                rebase, tag, QStringLiteral("-"), reset};
        // Rebase and Bisect show only in the rows with the head scope, Cherry-pick only in the
        // others. A merge gets none of the three here, as it is listed in the scope of all
        // branches and is offered no Cherry-pick.
        QTest::newRow("merge in another scope")
            << Which::merge << 1 << false << false << false
            << QStringList{head, compare} + copying + QStringList{revert, tag, QStringLiteral("-"), reset};
        QTest::newRow("commit on another branch")
            << Which::fix << 2 << false << false << false
            << QStringList{head, compare} + copying +
                   QStringList{revert, QStringLiteral("Cherry-pick onto feature…"), tag, QStringLiteral("-"),
                               reset};
        QTest::newRow("head scope") << Which::fix << 0 << false << false << false
                                    << QStringList{head, compare} + copying +
                                           QStringList{revert, rebase, tag, bisect, QStringLiteral("-"),
                                                       reset};
        // A commit cannot be compared with itself, so the Compare item is left out rather than
        // disabled.
        QTest::newRow("selected commit")
            << Which::selected << 0 << false << false << false
            << QStringList{head} + copying +
                   QStringList{revert, rebase, tag, bisect, QStringLiteral("-"), reset};
        // Without a branch the titles say HEAD in place of its name. Cherry-pick is disabled here,
        // and Rebase in the next row, while Reset stays enabled in both.
        QTest::newRow("detached, another scope")
            << Which::fix << 1 << true << false << false
            << QStringList{head, compare} + copying +
                   QStringList{revert, QStringLiteral("(off) Cherry-pick onto HEAD…"), tag,
                               QStringLiteral("-"), QStringLiteral("Reset HEAD to Here…")};
        QTest::newRow("detached, head scope") << Which::fix << 0 << true << false << false
                                              << QStringList{head, compare} + copying +
                                                     QStringList{revert,
                                                                 QStringLiteral("(off) ") + rebase,
                                                                 tag,
                                                                 bisect,
                                                                 QStringLiteral("-"),
                                                                 QStringLiteral("Reset HEAD to Here…")};
        // A pending operation disables Bisect and Reset but leaves Revert, Rebase and New Tag
        // enabled. A running bisect, in the next row, takes the Bisect item out altogether and
        // leaves Reset enabled.
        QTest::newRow("operation pending") << Which::fix << 0 << false << true << false
                                           << QStringList{head, compare} + copying +
                                                  QStringList{revert,
                                                              rebase,
                                                              tag,
                                                              QStringLiteral("(off) ") + bisect,
                                                              QStringLiteral("-"),
                                                              QStringLiteral("(off) ") + reset};
        QTest::newRow("bisect running") << Which::fix << 0 << false << false << true
                                        << QStringList{head, compare} + copying +
                                               QStringList{revert, rebase, tag, QStringLiteral("-"), reset};
    }

    void items() {
        QFETCH(Which, which);
        QFETCH(int, scope);
        QFETCH(bool, detached);
        QFETCH(bool, pending);
        QFETCH(bool, bisecting);
        QFETCH(QStringList, expected);
        HistoryModel* history = HistoryModel::of(*model);
        // Copied before the scope changes, because the new log may come with another selection.
        // Selecting it again keeps the hash in "Compare with" the same for each scope.
        const Commit selected = *history->selectedCommit();
        // The scope column is an index into this array, so the order here has to match the numbers
        // used in items_data().
        const HistoryModel::Scope scopes[] = {HistoryModel::Scope::head(), HistoryModel::Scope::all(),
                                              HistoryModel::Scope::branch(QStringLiteral("main"))};
        run(history->setScope(scopes[scope]));
        history->select(selected);
        BranchStateWriter::setBranch(BranchState::of(*model),
                                     detached ? std::nullopt
                                              : std::optional<QString>(QStringLiteral("feature")));
        HistoryState& state = HistoryState::of(*model);
        // The operation and the bisect are written straight into the state, with no merge or
        // bisect run in the repository, so the row tests only how the menu reads them.
        HistoryStateWriter::setPendingOperation(
            state, pending ? std::optional<PendingOperation>(PendingOperation::merge()) : std::nullopt);
        HistoryStateWriter::setBisect(state,
                                      bisecting ? std::optional<BisectStatus>(BisectStatus{}) : std::nullopt);
        Recorded recorded;
        QCOMPARE(texts(CommitMenu(model.get(), commitOf(which), recorded.actions()).items()), expected);
        // The later tests use the same model and expect feature as the branch, the head scope and
        // no operation under way.
        HistoryStateWriter::setPendingOperation(state, std::nullopt);
        HistoryStateWriter::setBisect(state, std::nullopt);
        BranchStateWriter::setBranch(BranchState::of(*model), QStringLiteral("feature"));
        run(history->setScope(HistoryModel::Scope::head()));
    }

    // The commit pane passes both callbacks and gets its two items after a divider.
    void newBranchAndWorktreeOnlyWithBothCallbacks() {
        int branches = 0;
        const Commit& commit = commitOf(Which::fix);
        Recorded recorded;
        const QStringList one =
            texts(CommitMenu(model.get(), commit, recorded.actions(), [&] { ++branches; }).items());
        QVERIFY(!one.contains(QStringLiteral("New Branch Here…")));
        const QList<CommitMenu::Item> both =
            CommitMenu(
                model.get(), commit, recorded.actions(), [&] { ++branches; }, [] {})
                .items();
        const QStringList shown = texts(both);
        // The two items form a block of their own directly after Revert. In a menu that has
        // Compare, Revert is at 7, the divider at 8, New Branch at 9 and New Worktree at 10, so at
        // - 2 leads back to Revert.
        const qsizetype at = shown.indexOf(QStringLiteral("New Branch Here…"));
        QCOMPARE(shown.mid(at - 1, 3), (QStringList{QStringLiteral("-"), QStringLiteral("New Branch Here…"),
                                                    QStringLiteral("New Worktree Here…")}));
        QCOMPARE(shown.at(at - 2), QStringLiteral("Revert…"));
        // The CommitMenu that made these items was a temporary and is gone by now, so an action
        // has to carry all it needs itself.
        both.at(at).action();
        QCOMPARE(branches, 1);
    }

    void itemsStartTheirOperationOrNameTheirSheet() {
        HistoryModel* history = HistoryModel::of(*model);
        const Commit commit = commitOf(Which::fix);
        Recorded recorded;
        const QList<CommitMenu::Item> items = CommitMenu(model.get(), commit, recorded.actions()).items();
        const auto choose = [&](const QString& title) {
            for (const CommitMenu::Item& item : items)
                if (item.title == title) return item.action();
            // Reached only when no item has the title, since a match returns from inside the loop.
            // QFAIL leaves just the lambda, and the test function goes on after it.
            QFAIL(qPrintable(title));
        };
        for (const char* title : {"Review Changes Since", "Copy Hash", "Open on GitHub", "Save as Patch…",
                                  "Bisect: Good Here, Bad at HEAD"})
            choose(QString::fromUtf8(title));
        const QString hash = commit.shortHash();
        // Compared as a whole list, so each item must have called its own callback exactly once,
        // with this commit, in the order chosen above.
        QCOMPARE(recorded.calls,
                 (QStringList{QStringLiteral("review ") + hash, QStringLiteral("copy ") + hash,
                              QStringLiteral("open ") + hash, QStringLiteral("patch ") + hash,
                              QStringLiteral("bisect ") + hash}));

        // From here on the items call no callback. Each puts its sheet on the history model at
        // once, in place of the one before, so the sheet is checked right after each choice and
        // without settle().
        choose(QStringLiteral("Revert…"));
        QCOMPARE(history->sheet()->kind(), BranchSheet::Kind::commit);
        QCOMPARE(history->sheet()->commitOperation()->operation, CommitOperation::revert);
        QCOMPARE(*history->sheet()->commitOperation()->selection.commit(), commit);
        choose(QStringLiteral("New Tag Here…"));
        QCOMPARE(history->sheet()->kind(), BranchSheet::Kind::newTag);
        // The tag sheet carries the full hash as the name to work with, while its label shows the
        // short hash and the subject.
        QCOMPARE(history->sheet()->name(), commit.hash);
        QCOMPARE(history->sheet()->label(), hash + QStringLiteral(" Fix the parser's fix-up of dates"));
        choose(QStringLiteral("Interactive Rebase from Here…"));
        QCOMPARE(history->sheet()->kind(), BranchSheet::Kind::interactiveRebase);
        choose(QStringLiteral("Reset feature to Here…"));
        QCOMPARE(history->sheet()->kind(), BranchSheet::Kind::reset);
        QCOMPARE(*history->sheet()->commitValue(), commit);

        // Compare makes this commit the other end; on the row already compared it ends the comparison.
        choose(QStringLiteral("Compare with %1").arg(history->selectedCommit()->shortHash()));
        settle();
        QVERIFY(history->comparisonEnds());
        // The menu is built again because what Compare does depends on the comparison that is now
        // in place.
        const QList<CommitMenu::Item> again = CommitMenu(model.get(), commit, recorded.actions()).items();
        for (const CommitMenu::Item& item : again)
            if (item.title.startsWith(QStringLiteral("Compare with"))) item.action();
        settle();
        QVERIFY(!history->comparisonEnds());
        // Closes the last sheet, since the next test uses the same model.
        history->setSheet(std::nullopt);
    }

    // In a real menu the first commit's revert is one disabled item of two lines, and "&" in a branch
    // name is shown, not taken as a mnemonic.
    void realMenuShowsTheSubtitleItemAndPlainNames() {
        // The name exists only in the branch state; the repository has no such branch. The scope
        // of all branches is needed as well, because the head scope offers no Cherry-pick, the
        // item whose title holds the name.
        BranchStateWriter::setBranch(BranchState::of(*model), QStringLiteral("a&b"));
        run(HistoryModel::of(*model)->setScope(HistoryModel::Scope::all()));
        QMenu menu;
        Recorded recorded;
        CommitMenu(model.get(), commitOf(Which::root), recorded.actions()).addTo(&menu);
        // Dividers count as actions too: Review 0, Compare 1, divider 2, Copy 3, Open 4, Save 5,
        // divider 6, Revert 7. The place depends on Compare being there, so another commit than
        // the root has to be selected. A plain menu action has no second line, hence the widget
        // action.
        auto* twoLines = qobject_cast<QWidgetAction*>(menu.actions().at(7));
        QVERIFY(twoLines);
        QVERIFY(!twoLines->isEnabled());
        // A QMenu shows no tool tips unless told to, so addTo() has to switch them on.
        QVERIFY(menu.toolTipsVisible());
        QMenu other;
        CommitMenu(model.get(), commitOf(Which::fix), recorded.actions()).addTo(&other);
        const auto found =
            std::find_if(other.actions().cbegin(), other.actions().cend(), [](QAction* action) {
                return action->text().startsWith(QStringLiteral("Cherry-pick"));
            });
        QVERIFY(found != other.actions().cend());
        // In the text of a Qt action "&&" stands for one visible "&", so the name a&b has to
        // arrive here with its ampersand doubled.
        QCOMPARE((*found)->text(), QStringLiteral("Cherry-pick onto a&&b…"));
        BranchStateWriter::setBranch(BranchState::of(*model), QStringLiteral("feature"));
        run(HistoryModel::of(*model)->setScope(HistoryModel::Scope::head()));
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitMenuTest)
#include "test_commit_menu.moc"
