/*
 * Checks how branches, tags and stashes are ranked, filtered, counted and drawn in the branches
 * column, from the plain derivation up to hovering real widgets. The first test feeds hand-made
 * refs to BranchLists::derive, with no repository or widget. The others build real repositories,
 * often with a second one as the remote, load a HistoryModel and read the BranchList inside a
 * BranchesColumn. Loading runs on thread pools and reports back through the event loop, so each
 * load is followed by a settling loop before results are compared. Several steps also save a light
 * and a dark picture of the column.
 */
#include "app/model/history_model.h"
#include "app/model/repository_fixture.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/tokens.h"
#include "app/views/branches/branch_list.h"
#include "app/views/branches/branch_lists.h"
#include "app/views/branches/branch_menus.h"
#include "app/views/branches/branches_column.h"
#include "support/accessible_rows.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>

using namespace corvask;
using namespace corvask::testing;
using Kind = BranchRef::Kind;
using Section = BranchList::Section;

namespace {

// Each ref gets the same upstream, tags and remote branches included, so differences in the
// derived lists come from kind, name and the other inputs, not from this field.
BranchRef ref(Kind kind, const QString& name) {
    BranchRef made;
    made.kind = kind;
    made.name = name;
    made.upstream = QStringLiteral("origin/x");
    return made;
}

QStringList names(const QList<const BranchRef*>& refs) {
    QStringList list;
    for (const BranchRef* each : refs)
        list << each->name;
    return list;
}

// A finished job may queue an event whose handler starts another job, so a single wait is not
// enough. Each round empties both pools and then delivers their events; the fixed number of rounds
// lets chains of such jobs run out and still ends if work keeps coming.
void settleHistory() {
    for (int round = 0; round < 50; ++round) {
        gitPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace

class BranchesColumnTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void listsRankFilterAndFold_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QStringList>("remote");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("stashes");
        QTest::addColumn<bool>("cleanUp");
        // refs in load order: old, main, done, wt, feature; remote origin/main, origin/topic, up/other.
        QTest::newRow("no filter") << ""
                                   << "origin/main" << QStringList{"feature", "wt", "main", "old", "done"}
                                   << QStringList{"origin/topic", "up/other"} << QStringList{"v1", "v 2"} << 2
                                   << true;
        // With up/main as the base, main loses its early place and comes after old. origin/main is
        // left out here as well, so being the base is not what hides it.
        QTest::newRow("base elsewhere ranks main like any")
            << ""
            << "up/main" << QStringList{"feature", "wt", "old", "main", "done"}
            << QStringList{"origin/topic", "up/other"} << QStringList{"v1", "v 2"} << 2 << true;
        // Each local ref has the upstream origin/x, yet none is listed: the filter looks at names,
        // not upstreams. The clean-up flag stays true although done is filtered out, so it does
        // not depend on the filter.
        QTest::newRow("remote name matches")
            << "origin"
            << "origin/main" << QStringList{} << QStringList{"origin/topic"} << QStringList{} << 0 << true;
        // The filter is not trimmed. One space matches "v 2" and both stash messages, "WIP tidy"
        // and "detached work".
        QTest::newRow("a space is a filter")
            << " "
            << "origin/main" << QStringList{} << QStringList{} << QStringList{"v 2"} << 2 << true;
        // "FEAT" finds feature whatever the case. The one stash matches by its branch, since its
        // message "WIP tidy" does not contain the text.
        QTest::newRow("case and stash branch")
            << "FEAT"
            << "origin/main" << QStringList{"feature"} << QStringList{} << QStringList{} << 1 << true;
    }
    void listsRankFilterAndFold() {
        QFETCH(QString, filter);
        QFETCH(QString, base);
        QList<BranchRef> refs = {ref(Kind::local, "old"),
                                 ref(Kind::local, "main"),
                                 ref(Kind::local, "done"),
                                 ref(Kind::local, "wt"),
                                 ref(Kind::local, "feature"),
                                 ref(Kind::remote, "origin/main"),
                                 ref(Kind::remote, "origin/topic"),
                                 ref(Kind::remote, "up/other"),
                                 ref(Kind::tag, "v1"),
                                 ref(Kind::tag, "v 2")};
        const QSet<QString> merged = {"done", "main"};
        QList<Stash> stashes(2);
        stashes[0].message = QStringLiteral("WIP tidy");
        stashes[0].branch = QStringLiteral("feature");
        stashes[1].message = QStringLiteral("detached work");
        BranchLists::Inputs inputs;
        // The inputs hold pointers, so later changes to refs reach the next derive call without
        // setting them again. The lists, set and stashes pointed to must outlive the inputs.
        inputs.refs = &refs;
        inputs.merged = &merged;
        inputs.base = base;
        inputs.stashes = &stashes;
        inputs.currentBranch = QStringLiteral("feature");
        inputs.isCheckedOut = [](const QString& name) { return name == "feature" || name == "wt"; };
        // The result holds pointers to refs too, so it is read in full before refs is changed
        // further down.
        const BranchLists lists = BranchLists::derive(inputs, filter);
        QTEST(names(lists.local), "local");
        QTEST(names(lists.remote), "remote");
        QTEST(names(lists.tags), "tags");
        QTEST(int(lists.stashes.size()), "stashes");
        QTEST(lists.hasCleanUpCandidates, "cleanUp");
        // Two remotes, origin and up, leave no single name to use, so the general title stands.
        QCOMPARE(lists.remoteTitle, QStringLiteral("Remotes"));

        // Every merged branch is checked out or the base: nothing to clean up; one remote names the section.
        refs.removeAt(2);
        // Removing done at index 2 moves the rest up by one, so up/other, once at 7, is now at 6.
        // Swapping the two removals would need other indexes.
        refs.removeAt(6);
        // With origin/main as the base, the one merged branch left is main, the base itself, so
        // there must be no candidate. For the other base the second condition lets the check pass
        // without saying anything about the flag.
        QVERIFY(!BranchLists::derive(inputs, filter).hasCleanUpCandidates || base != "origin/main");
        QCOMPARE(BranchLists::derive(inputs, "").remoteTitle, QStringLiteral("origin"));
    }

    // The column over real models: a current branch, a merged one, one ahead with a gone upstream,
    // one checked out in a second worktree, a remote by path, a tag and a stash.
    void theColumnOverARealRepository() {
        TempRepo remote;
        remote.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Start"));
        remote.git({"branch", "topic"});
        TempRepo repo;
        repo.git({"remote", "add", "origin", remote.path()});
        repo.git({"fetch", "-q", "origin"});
        // Puts main on the remote's own commit, so both repositories share history and "ahead" and
        // "merged" have a meaning between them.
        repo.git({"reset", "-q", "--hard", "origin/main"});
        repo.git({"branch", "--set-upstream-to=origin/main"});
        repo.git({"branch", "done"});
        repo.git({"branch", "gone"});
        // The upstream is written straight into the config and names a branch the remote does not
        // have, which gives the state of an upstream that was deleted.
        repo.git({"config", "branch.gone.remote", "origin"});
        repo.git({"config", "branch.gone.merge", "refs/heads/vanished"});
        repo.git({"branch", "side"});
        repo.git({"tag", "v1.0"});
        repo.git({"worktree", "add", "-q", repo.path() + "-side", "side"});
        // Made after the other branches, so main moves one commit ahead while done, gone and side
        // stay on the commit it started from and count as merged.
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Ahead"));
        repo.write(QStringLiteral("b.txt"), "changed\n");
        repo.git({"stash", "push", "-q", "-m", "tidy up"});

        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        run(history.load(repo.repository(), testing::selectedWorktree(*model), QStringLiteral("main")));
        settleHistory();

        BranchesColumn column(*model, history);
        column.resize(260, 560);
        column.show();
        BranchList& list = *column.list();
        QCOMPARE(names(list.lists().local), (QStringList{"main", "side", "done", "gone"}));
        QCOMPARE(list.headerText(Section::local), QStringLiteral("Local \u00b7 4"));
        QCOMPARE(list.lists().remoteTitle, QStringLiteral("origin"));
        QCOMPARE(names(list.lists().remote), QStringList{"origin/topic"});
        QCOMPARE(list.facts(*list.lists().local[0]), QStringList{"this worktree"});
        // The folder name is worked out from the temporary path, which differs between runs. A
        // branch may carry several facts, and their order is part of the check.
        QCOMPARE(list.facts(*list.lists().local[1]),
                 (QStringList{QFileInfo(repo.path() + "-side").fileName(), "merged"}));
        QCOMPARE(list.facts(*list.lists().local[2]), QStringList{"merged"});
        QCOMPARE(list.facts(*list.lists().local[3]), (QStringList{"upstream gone", "merged"}));
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&column, dark);
            QVERIFY(saveGrab(column, dark ? "branches-column-dark.png" : "branches-column-light.png"));
        }

        // Clicks point the log; the current branch stands for HEAD.
        auto rowOf = [&](BranchList::Entry::Kind kind, int index) {
            for (int each = 0; each < list.entries().size(); ++each)
                if (list.entries()[each].kind == kind && list.entries()[each].index == index) return each;
            return -1;
        };
        list.activate(rowOf(BranchList::Entry::Kind::local, 2));
        QTRY_COMPARE(history.scope(), HistoryScope::branch("done"));
        // main is the current branch, so the scope becomes head() rather than branch("main").
        list.activate(rowOf(BranchList::Entry::Kind::local, 0));
        QTRY_COMPARE(history.scope(), HistoryScope::head());
        list.activate(rowOf(BranchList::Entry::Kind::allBranches, 0));
        QTRY_COMPARE(history.scope(), HistoryScope::all());
        QVERIFY(list.isSelected(list.entries()[0]));

        // Hover buttons: "Switch" asks for the switch sheet; the tag header's plus for a new tag.
        const int done = rowOf(BranchList::Entry::Kind::local, 2);
        // The hover is set directly, without a mouse event, before the row's buttons are read.
        list.setHovered(done);
        const QList<BranchList::Button> buttons = list.buttons(done);
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0].text, QStringLiteral("Switch"));
        // The button does not switch the branch itself; it leaves a sheet on the history model,
        // and comparing ids shows that the sheet is for done.
        buttons[0].action();
        QCOMPARE(history.sheet()->id(), BranchSheet::switchTo("done").id());

        // The menus follow where each branch is checked out.
        auto texts = [](void (*fill)(QMenu&, RepositoryState&, HistoryModel&, const BranchRef&),
                        RepositoryState& m, HistoryModel& h, const BranchRef& ref) {
            QMenu menu;
            fill(menu, m, h, ref);
            QStringList list;
            for (const QAction* each : menu.actions())
                list << (each->isSeparator() ? QStringLiteral("-") : each->text());
            return list;
        };
        // main is checked out here, so there is no entry to merge it or rebase onto it, and a line
        // of explanation stands where deleting would be.
        QCOMPARE(texts(BranchMenus::fillLocal, *model, history, *list.lists().local[0]),
                 (QStringList{"Checked out in this worktree", "New Branch from main\u2026", "-", "Push to",
                              "Open Pull Request on GitHub", "-", "Rename\u2026", "Copy Name", "-",
                              "Checked out, so it cannot be deleted"}));
        // side is checked out in the other worktree: the menu offers to show that worktree, and
        // merging and rebasing are worded against the current branch main. Deleting is ruled out
        // here too.
        QCOMPARE(
            texts(BranchMenus::fillLocal, *model, history, *list.lists().local[1]),
            (QStringList{"Show " + QFileInfo(repo.path() + "-side").fileName(), "New Branch from side\u2026",
                         "-", "Push to", "Merge into main\u2026", "Rebase main onto side\u2026", "-",
                         "Rename\u2026", "Copy Name", "-", "Checked out, so it cannot be deleted"}));
        const BranchRef tag = *list.lists().tags.first();
        QCOMPARE(texts(BranchMenus::fillOther, *model, history, tag),
                 (QStringList{"New Branch from v1.0\u2026", "-", "Push to origin", "Delete\u2026", "-",
                              "Copy Name"}));

        // A filter with no match opens every section with nothing in it.
        QTest::keyClicks(column.filterField(), "zzz");
        // The number counts matches, not refs: four local branches and one tag exist, and none
        // contains "zzz".
        QCOMPARE(list.headerText(Section::local), QStringLiteral("Local \u00b7 0"));
        QCOMPARE(list.headerText(Section::tags), QStringLiteral("Tags \u00b7 0"));
        int headers = 0;
        // Each comparison adds 1 or 0. Two headers remain, yet the remote section still reports
        // itself open, so being open does not depend on having a header in the list.
        for (const BranchList::Entry& each : list.entries())
            headers += each.kind == BranchList::Entry::Kind::header;
        QCOMPARE(headers, 2);
        QVERIFY(list.isOpen(Section::remote));
        settleHistory();
        settle(*model);
    }

    // Before the refs are first read there is nothing to count: the headers say no number, and a
    // repository that has no tag says so once it is known.
    void countsWaitForTheRefs() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Start"));
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        // The column is built after start() but before any history is loaded. It stays up through
        // the load below, so the new header texts also show that a live column picks up the refs.
        BranchesColumn column(*model, history);
        column.resize(260, 320);
        column.show();
        BranchList& list = *column.list();
        QCOMPARE(list.headerText(Section::local), QStringLiteral("Local"));
        QCOMPARE(list.headerText(Section::tags), QStringLiteral("Tags"));
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&column, dark);
            QVERIFY(saveGrab(column,
                             dark ? "branches-column-unread-dark.png" : "branches-column-unread-light.png"));
        }
        run(history.load(repo.repository(), testing::selectedWorktree(*model), std::nullopt));
        settleHistory();
        QCOMPARE(list.headerText(Section::local), QStringLiteral("Local \u00b7 1"));
        QCOMPARE(list.headerText(Section::tags), QStringLiteral("Tags \u00b7 0"));
        settle(*model);
    }

    // The hovered row keeps its buttons while the lists change under a still pointer, and a local
    // branch's counts say what they count.
    void hoverSurvivesChangesAndCountsExplainThemselves() {
        TempRepo remote;
        remote.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Start"));
        TempRepo repo;
        repo.git({"remote", "add", "origin", remote.path()});
        repo.git({"fetch", "-q", "origin"});
        repo.git({"reset", "-q", "--hard", "origin/main"});
        repo.git({"branch", "--set-upstream-to=origin/main"});
        repo.git({"branch", "side"});
        repo.git({"branch", "feature/settings-window"});
        repo.git({"branch", "feature/settings-window-size-and-place"});
        repo.git({"worktree", "add", "-q", repo.path() + "-side", "side"});
        // One commit here and two on the remote, followed by the second fetch, make main 1 ahead
        // and 2 behind. The fetch must come last, or origin/main would still stand at the shared
        // commit.
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Ahead"));
        remote.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("One"));
        remote.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("Two"));
        repo.git({"fetch", "-q", "origin"});

        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        run(history.load(repo.repository(), testing::selectedWorktree(*model), QStringLiteral("main")));
        settleHistory();
        BranchesColumn column(*model, history);
        column.resize(260, 400);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        BranchList& list = *column.list();
        // Looks a row up by ref name. refOf is null for entries without a ref, so the test for
        // null comes before the name is read.
        auto rowOf = [&](const QString& name) {
            for (int each = 0; each < list.entries().size(); ++each)
                if (const BranchRef* ref = list.refOf(list.entries()[each]); ref && ref->name == name)
                    return each;
            return -1;
        };

        const int main = rowOf(QStringLiteral("main"));
        QStringList shown;
        for (const BranchList::Count& count : list.counts(main))
            shown << count.text + QLatin1Char('|') + count.toolTip;
        QCOMPARE(shown, (QStringList{"\u21911|1 to push", "\u21932|2 to pull"}));
        // side was created without an upstream, so there is nothing to push or pull against.
        QVERIFY(list.counts(rowOf(QStringLiteral("side"))).isEmpty());
        QVERIFY(accessibleNames(&list, QAccessible::ListItem)
                    .contains(QStringLiteral("main, this worktree, 1 to push, 2 to pull")));
        // A pointer resting on a count hovers the row: the counts stay, beside the buttons, and say
        // what they count.
        for (int which = 0; which < 2; ++which) {
            QTest::mouseMove(list.viewport(), list.counts(main).at(which).rect.center());
            QCOMPARE(list.hovered(), main);
            const QList<BranchList::Count> hovered = list.counts(main);
            QCOMPARE(hovered.size(), 2);
            QVERIFY(hovered.last().rect.right() < list.buttons(main).first().rect.left());
            // Hovering brings in the buttons, and the counts may shift to make room, so the
            // position is read again and the pointer moved there before the tool tip is asked for.
            const QPoint at = hovered.at(which).rect.center();
            QTest::mouseMove(list.viewport(), at);
            // The help event is sent by hand, so the test need not wait for Qt's tool tip delay.
            QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list.viewport(), &help);
            QCOMPARE(QToolTip::text(), plainToolTip(hovered.at(which).toolTip));
        }
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&column, dark);
            QVERIFY(saveGrab(column, dark ? "branches-hovered-dark.png" : "branches-hovered-light.png"));
        }
        // A hovered row never cuts its name for its buttons: "Switch" or "Show" gives way to a long name,
        // and the menu, which has them too, stays. Whether a middling name fits depends on the font, so
        // only the short and the long one have a fixed count.
        const QFont name = Font::style(TextStyle::callout);
        // The number is how many buttons are expected; 0 does not mean none but that the count is
        // left unchecked. side keeps both, while the longest name leaves just the one for more
        // actions.
        for (const auto& [branch, buttons] :
             {std::pair(QStringLiteral("side"), 2), std::pair(QStringLiteral("feature/settings-window"), 0),
              std::pair(QStringLiteral("feature/settings-window-size-and-place"), 1)}) {
            const int row = rowOf(branch);
            QTest::mouseMove(list.viewport(), list.entryRect(row).center());
            QCOMPARE(list.hovered(), row);
            const QList<BranchList::Button> shown = list.buttons(row);
            if (buttons) QCOMPARE(shown.size(), buttons);
            QCOMPARE(shown.last().toolTip, QStringLiteral("More branch actions"));
            // With both buttons shown, the name is taken to start 27 pixels in from the row's left
            // edge, 6 + 14 + 7, and its measured width must end before the first button.
            if (shown.size() == 2)
                QVERIFY(list.entryRect(row).left() + 6 + 14 + 7 +
                            QFontMetrics(name).horizontalAdvance(branch) <
                        shown.first().rect.left());
        }
        QTest::mouseMove(list.viewport(),
                         list.entryRect(rowOf(QStringLiteral("feature/settings-window"))).center());
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&column, dark);
            QVERIFY(saveGrab(column,
                             dark ? "branches-hovered-name-dark.png" : "branches-hovered-name-light.png"));
        }

        // The pointer goes to side and is not moved again, so what is hovered after the reload
        // comes from the list alone. The number of buttons is kept for comparison.
        const int side = rowOf(QStringLiteral("side"));
        QTest::mouseMove(list.viewport(), list.entryRect(side).center());
        QCOMPARE(list.hovered(), side);
        QVERIFY(list.counts(side).isEmpty());
        const int buttons = int(list.buttons(side).size());
        QVERIFY(buttons > 0);
        // An agent commits in the other worktree, and the user stashes: the refs and stashes reload.
        Git(repo.path() + "-side").run({"commit", "-q", "--allow-empty", "-m", "Agent's work"});
        // a.txt came with the remote's commit and is tracked, so a plain stash picks up the
        // change.
        repo.write(QStringLiteral("a.txt"), "changed\n");
        repo.git({"stash", "push", "-q"});
        // Set up after the earlier loads, so any signal it records comes from the reload below.
        QSignalSpy refs(&history, &HistoryModel::refsChanged);
        run(history.load(repo.repository(), testing::selectedWorktree(*model), QStringLiteral("main")));
        settleHistory();
        QVERIFY(!refs.isEmpty());
        // The row is looked up afresh because a reload may move entries; the hover has to follow
        // the branch, not the old row number.
        QCOMPARE(list.hovered(), rowOf(QStringLiteral("side")));
        QCOMPARE(list.buttons(list.hovered()).size(), buttons);
        settleHistory();
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(BranchesColumnTest)
#include "test_branches_column.moc"
