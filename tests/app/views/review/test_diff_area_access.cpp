#include "app/model/changes_state.h"
#include "app/model/hunk_stop.h"
#include "app/model/part_key.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/tokens.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/file_header.h"
#include "support/accessible_rows.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Lines are counted from 1 and end in a newline, the last one too, so the diff has no
// missing-newline marker. numbered(3, {{2, "TWO"}}) gives "1\nTWO\n3\n". Keys outside 1 to count
// are ignored, and a replacement holding a newline would shift the numbers of the lines after it.
QByteArray numbered(int count, const QHash<int, QByteArray>& replaced = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += replaced.value(i, QByteArray::number(i)) + '\n';
    return text;
}

// QVERIFY returns from this helper alone: on a null row the test is marked as failed, but its
// caller runs on to its next statement. The check is what lets callers pass the result of a lookup
// straight in.
void press(QAccessibleInterface* row) {
    QVERIFY(row);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

// Rows are named by what they show, with a side, a number and the text, so a change to the wording
// of those names breaks the lookups here as well as the direct comparisons.
class DiffAreaAccessTest : public QObject {
    Q_OBJECT

  private:
    // Belongs to the test object rather than to one test, so it outlives the models that are given
    // it.
    RecordingWatchers watchers;

    ViewModel twoHunks(TempRepo& repo) {
        // The commit has to come first: the later write to the same path is then an unstaged
        // change against it, not a new file.
        repo.commitFile(QStringLiteral("a.txt"), numbered(20));
        repo.write(QStringLiteral("a.txt"), numbered(20, {{2, "TWO"}, {3, "THREE"}, {15, "FIFTEEN"}}));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        return model;
    }

    // The area keeps working with the model it is given, so callers declare it after the model;
    // locals are destroyed in reverse order and the area goes first.
    std::unique_ptr<DiffArea> areaOver(RepositoryState& model, QSize size) {
        auto area = std::make_unique<DiffArea>(&model);
        // The limit is far above the few lines these diffs have, so they open in full. A test that
        // wants the large-diff notice lowers it afterwards.
        area->setCollapseLines(1500);
        area->resize(size);
        area->show();
        // The result is dropped on purpose: a platform that never reports the window as exposed
        // should not fail the test at this point.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(area.get());
        // Called for its effect, not its result, so that the rows are built before a test asks for
        // their accessible objects.
        area->rows();
        return area;
    }

    // A unified diff given the keyboard's focus.
    std::unique_ptr<DiffArea> focusedUnified(RepositoryState& model) {
        // Focus is asked for here but may arrive later, once the window is active, so callers wait
        // for hasFocus() before they send keys.
        auto area = areaOver(model, {800, 900});
        area->setPreferSplit(false);
        area->activateWindow();
        area->setFocus();
        return area;
    }

  private Q_SLOTS:
    void linesAreStagedByTheirNames() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model, {800, 1400});
        area->setPreferSplit(false);
        QCOMPARE(accessibleNames(area.get(), QAccessible::Heading),
                 QStringList{QStringLiteral("Modified, a.txt, +3 \u22123")});
        // The hunk's removed lines come before its added ones, so 2 and 3 are both read before TWO
        // and THREE. The first six items stop just short of the context lines that end the hunk.
        QCOMPARE(accessibleNames(area.get(), QAccessible::ListItem).mid(0, 6),
                 (QStringList{QStringLiteral("@@ -1,6 +1,6 @@"), QStringLiteral("old 1, new 1, unchanged: 1"),
                              QStringLiteral("old 2, removed: 2"), QStringLiteral("old 3, removed: 3"),
                              QStringLiteral("new 2, added: TWO"), QStringLiteral("new 3, added: THREE")}));
        QAccessibleInterface* header = accessibleChild(area.get(), QStringLiteral("Modified, a.txt"));
        QVERIFY(header->state().expandable && header->state().expanded);
        // The description tells which action a press on the hunk header will run. It is "Stage
        // hunk" with no line selected and becomes "Stage lines" once there is a selection.
        QCOMPARE(accessibleChild(area.get(), QStringLiteral("@@ -1,6"))->text(QAccessible::Description),
                 QStringLiteral("Stage hunk"));

        // Pressing a line selects it for staging, as a click on its number does; the hunk's action
        // then stages only the lines selected.
        press(accessibleChild(area.get(), QStringLiteral("old 2, removed")));
        // The second press adds to the selection instead of replacing it: the staged diff checked
        // below has both the removed 2 and the added TWO.
        press(accessibleChild(area.get(), QStringLiteral("new 2, added: TWO")));
        QVERIFY(accessibleChild(area.get(), QStringLiteral("new 2, added: TWO"))->state().selected);
        QVERIFY(!accessibleChild(area.get(), QStringLiteral("new 3, added"))->state().selected);
        QCOMPARE(accessibleChild(area.get(), QStringLiteral("@@ -1,6"))->text(QAccessible::Description),
                 QStringLiteral("Stage lines"));
        press(accessibleChild(area.get(), QStringLiteral("@@ -1,6")));
        // Runs git again on each call, so the retry below sees the index change instead of testing
        // one old answer over and over.
        const auto cached = [&repo] {
            return repo.git({QStringLiteral("diff"), QStringLiteral("--cached")});
        };
        // The press returns before the staging is done, so the index is polled, with a long limit
        // for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(cached().contains(QStringLiteral("+TWO")), 60000);
        settle(*model);
        // THREE must be absent as well: staging the whole hunk would also have put TWO in the
        // index, so its presence alone would not show that the selection was kept to.
        QVERIFY(cached().contains(QStringLiteral("-2\n")) && !cached().contains(QStringLiteral("THREE")));
        QTRY_VERIFY_WITH_TIMEOUT(accessibleNames(area.get()).contains(QStringLiteral("Staged")), 60000);

        // The file header's press folds the file.
        press(accessibleChild(area.get(), QStringLiteral("Modified, a.txt")));
        QVERIFY(WindowPresentation::of(*model)->collapsedFiles().contains(QStringLiteral("a.txt")));
        QTRY_VERIFY(!accessibleChild(area.get(), QStringLiteral("Modified, a.txt"))->state().expanded);
        settle(*model);
    }

    // A screen reader asking a row for its buttons can be what lays the rows out again: the row it asked
    // must outlive its own answer (the old one was deleted under it).
    void aQueryThatRebuildsTheRowsOutlivesItsAnswer() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model, {800, 1400});
        QAccessibleInterface* header = accessibleChild(area.get(), QStringLiteral("Modified, a.txt"));
        QVERIFY(header);
        // Changing the preference leaves the rows to be laid out again later. The childCount()
        // call that follows, made on the header fetched before the change, is then the query that
        // sets this off.
        area->setPreferSplit(true);
        QCOMPARE(header->childCount(), 6);
        QVERIFY(header->child(0));
        // Gives the event loop a turn, so that deletions put off during the query happen now,
        // before the area is asked for its names once more.
        QTest::qWait(0);
        QCOMPARE(accessibleNames(area.get(), QAccessible::Heading),
                 QStringList{QStringLiteral("Modified, a.txt, +3 \u22123")});
    }

    void headerButtonsAreNamedAndItsPathIsCopied() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model, {800, 1400});
        QAccessibleInterface* header = accessibleChild(area.get(), QStringLiteral("Modified, a.txt"));
        QVERIFY(header);
        QStringList names;
        for (int index = 0; index < header->childCount(); ++index)
            names.append(header->child(index)->text(QAccessible::Name));
        // The order matters beyond this comparison: the checks below reach the buttons by index,
        // with 0 for folding, 2 for Blame and 5 for Viewed.
        QCOMPARE(names, (QStringList{QStringLiteral("Fold a.txt"), QStringLiteral("Stage"),
                                     QStringLiteral("Blame"), QStringLiteral("History"),
                                     QStringLiteral("Open in editor"), QStringLiteral("Viewed")}));
        QCOMPARE(header->child(2)->text(QAccessible::Description),
                 QStringLiteral("Who last changed each line of this file"));
        // A hunk header's buttons too; the menu button opens the hunk's menu.
        QAccessibleInterface* hunk = accessibleChild(area.get(), QStringLiteral("@@ -1,6"));
        QCOMPARE(hunk->childCount(), 2);
        QCOMPARE(hunk->child(0)->text(QAccessible::Name), QStringLiteral("Stage hunk"));
        QCOMPARE(hunk->child(1)->text(QAccessible::Name), QStringLiteral("More hunk actions"));
        press(hunk->child(1));
        // Finding the popup here requires the press to return while the menu is still open. A menu
        // that ran its own event loop inside the press would hold the test up at the line above.
        auto* hunkMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(hunkMenu);
        hunkMenu->close();
        // Each button is where it is drawn, so a pointer at it finds it.
        QAccessibleInterface* viewed = header->child(5);
        QCOMPARE(header->childAt(viewed->rect().center().x(), viewed->rect().center().y()), viewed);
        QCOMPARE(viewed->role(), QAccessible::CheckBox);
        QVERIFY(viewed->state().checkable && !viewed->state().checked);
        viewed->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // a.txt is the one changed file in the repository, so it is the change at index 0.
        QVERIFY(ReviewState::of(*model).isViewed(ChangesState::of(*model).changes()[0]));
        // Looked up again instead of read through `viewed`, because the toggle may have replaced
        // the row and its buttons.
        QVERIFY(accessibleChild(area.get(), QStringLiteral("Modified, a.txt"))->child(5)->state().checked);
        press(accessibleChild(area.get(), QStringLiteral("Modified, a.txt"))->child(0));
        QVERIFY(WindowPresentation::of(*model)->collapsedFiles().contains(QStringLiteral("a.txt")));
        QCOMPARE(
            accessibleChild(area.get(), QStringLiteral("Modified, a.txt"))->child(0)->text(QAccessible::Name),
            QStringLiteral("Unfold a.txt"));

        // A press on the path selects it whole, and Copy copies it; a press on a line's text lets it go.
        header = accessibleChild(area.get(), QStringLiteral("Modified, a.txt"));
        // Accessible rectangles are in screen coordinates, while pathRect, the clicks and the grab
        // work within the viewport. Only the corner needs mapping, since the size is the same in
        // both.
        const QRect row(area->viewport()->mapFromGlobal(header->rect().topLeft()), header->rect().size());
        const QPoint path =
            FileHeader(*model, ChangesState::of(*model).changes()[0]).pathRect(row).center().toPoint();
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, path);
        QCOMPARE(area->selectedText(), QStringLiteral("a.txt"));
        // Saving an image does not create missing folders, so without this the first save could
        // fail.
        QDir().mkpath(QDir::tempPath() + QStringLiteral("/corvask-grabs"));
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(area.get(), dark);
            // The grab reaches 80 pixels below the header, so the picture shows the selected path
            // together with what lies under it.
            QVERIFY(area->grab(row.adjusted(0, 0, 0, 80))
                        .save(QDir::tempPath() +
                              QStringLiteral("/corvask-grabs/diff-header-path-%1.png")
                                  .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // Emptied first, so that text left from before cannot pass for the result of this Copy.
        QGuiApplication::clipboard()->clear();
        area->setFocus();
        QTest::keyClick(area.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a.txt"));
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 4, row.bottom() + 40));
        QVERIFY(area->selectedText().isEmpty());

        // From the keyboard: Copy on the focused header, and its menu.
        QGuiApplication::clipboard()->clear();
        header = accessibleChild(area.get(), QStringLiteral("Modified, a.txt"));
        // The text selection was just shown to be empty, so the Copy that follows has nothing but
        // the focused header to take the path from.
        header->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QTest::keyClick(area.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a.txt"));
        QTest::keyClick(area.get(), Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("Copy Path"));
        menu->close();
        settle(*model);
    }

    // The arrows move a current line that selects as a click on its number does, Shift extending
    // and shrinking the range; the selected-lines command stages it, and the menu keys open that
    // line's menu at it. The current line's hunk is the focused one.
    void theKeyboardWalksSelectsAndStagesLines() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = focusedUnified(*model);
        QTRY_VERIFY(area->hasFocus());
        const PartKey unstaged{QStringLiteral("a.txt"), DiffPart::unstaged};
        // A LineRef is a hunk index and an index into that hunk's lines, both from 0. Hunk 0 holds
        // " 1", "-2", "-3", "+TWO", "+THREE" and then context, so {0, 1} is the removed 2 and {0,
        // 3} is TWO. A part with nothing selected reads as an empty set.
        const auto selected = [&] { return ReviewState::of(*model).selection().value(unstaged); };
        const auto current = [&] { return accessibleOf(area.get())->focusChild()->text(QAccessible::Name); };

        // With no current row yet, the Menu key opens the first row's menu in view, not the menu of
        // the line the pointer rests on.
        const QPoint pointer = area->painted().rows().rowRect(5).center();
        QContextMenuEvent early(QContextMenuEvent::Keyboard, pointer, area->viewport()->mapToGlobal(pointer));
        QApplication::sendEvent(area.get(), &early);
        auto* first = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(first);
        QCOMPARE(first->actions().first()->text(), QStringLiteral("Copy Path"));
        first->close();
        QCOMPARE(current(), QStringLiteral("Modified, a.txt, +3 −3"));

        // The arrows walk down from there.
        QTest::keyClick(area.get(), Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("@@ -1,6 +1,6 @@"));
        QTest::keyClick(area.get(), Qt::Key_Up);
        QCOMPARE(current(), QStringLiteral("Modified, a.txt, +3 −3"));
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(area.get(), Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("old 2, removed: 2"));
        QCOMPARE(selected(), (QSet<LineRef>{{0, 1}}));
        QCOMPARE(ReviewState::of(*model).focusedHunk(),
                 std::optional(HunkStop{QStringLiteral("a.txt"), DiffPart::unstaged, 0}));
        QTest::keyClick(area.get(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(area.get(), Qt::Key_Down, Qt::ShiftModifier);
        // The range grows from the line where Shift was first held, index 1, to the current one,
        // index 3. One step back up then drops index 3 again and keeps the anchor.
        QCOMPARE(selected(), (QSet<LineRef>{{0, 1}, {0, 2}, {0, 3}}));
        QTest::keyClick(area.get(), Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(selected(), (QSet<LineRef>{{0, 1}, {0, 2}}));
        // Without Shift the range is given up: the current line goes from index 2 to 3, and that
        // line alone is selected.
        QTest::keyClick(area.get(), Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("new 2, added: TWO"));
        QCOMPARE(selected(), (QSet<LineRef>{{0, 3}}));
        // A context line or a header selects nothing.
        QTest::keyClick(area.get(), Qt::Key_Up);
        QTest::keyClick(area.get(), Qt::Key_Up);
        QTest::keyClick(area.get(), Qt::Key_Up);
        QCOMPARE(current(), QStringLiteral("old 1, new 1, unchanged: 1"));
        // Asks the whole map, not just this part's set, so clearing a selection must not leave an
        // empty entry behind.
        QVERIFY(ReviewState::of(*model).selection().isEmpty());
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(area.get(), Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("new 2, added: TWO"));

        // Shift+F10 and the Menu key open the current line's menu, beside it.
        const QRect line = area->painted().rows().rowRect(area->painted().focusRow());
        const QRect shown(area->viewport()->mapToGlobal(line.topLeft()), line.size());
        QTest::keyClick(area.get(), Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(!menu->actions().isEmpty());
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Open in Editor at Line 2"));
        QVERIFY(std::abs(menu->pos().y() - shown.center().y()) <= shown.height());
        menu->close();
        // The event carries the middle of the area, as a keyboard event may, so the check on the
        // menu's height shows that the current row decided its place and not the event.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, area->rect().center(),
                                  area->mapToGlobal(area->rect().center()));
        QApplication::sendEvent(area.get(), &menuKey);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Open in Editor at Line 2"));
        QVERIFY(std::abs(menu->pos().y() - shown.center().y()) <= shown.height());
        menu->close();

        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(area.get(), dark);
            QVERIFY(saveGrab(*area, dark ? QStringLiteral("diff-keyboard-line-dark.png")
                                         : QStringLiteral("diff-keyboard-line-light.png")));
        }
        // The loop ends in the dark appearance, so the light one is put back before the test goes
        // on.
        Tokens::forceAppearance(area.get(), false);

        // The last walk down left {0, 3} as the selection, so just the added TWO is staged. The
        // index then gains a line without losing 2, which is why "-2" must be absent below.
        run(ReviewOperations::of(*model).stageOrUnstageSelectedLines());
        settle(*model);
        const QString cached = repo.git({QStringLiteral("diff"), QStringLiteral("--cached")});
        QVERIFY(cached.contains(QStringLiteral("+TWO")));
        QVERIFY(!cached.contains(QStringLiteral("-2\n")) && !cached.contains(QStringLiteral("THREE")));
    }

    // The rows that are buttons answer Return and Space as a click: the large-diff notice shows the
    // diff, a file header folds its file; with Shift they do nothing.
    void returnAndSpacePressTheRowsThatAreButtons() {
        // Each key gets its own repository and model, as the first pass leaves the diff shown and
        // the file folded.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            TempRepo repo;
            auto model = twoHunks(repo);
            auto area = focusedUnified(*model);
            // Either hunk alone has eight lines, over this limit of 3, so the notice stands in for
            // the diff. The limit must be set here, after the helper has set its high one.
            area->setCollapseLines(3);
            area->rows();
            QTRY_VERIFY(area->hasFocus());
            QAccessibleInterface* notice = accessibleChild(area.get(), QStringLiteral("Large diff ("));
            QVERIFY(notice);
            QVERIFY(notice->state().focusable);
            notice->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
            // Both passes would save under the same names, so the pictures are taken in the first
            // one alone.
            if (key == Qt::Key_Return)
                for (const bool dark : {false, true}) {
                    Tokens::forceAppearance(area.get(), dark);
                    QVERIFY(saveGrab(*area, dark ? QStringLiteral("diff-keyboard-notice-dark.png")
                                                 : QStringLiteral("diff-keyboard-notice-light.png")));
                }
            Tokens::forceAppearance(area.get(), false);
            QTest::keyClick(area.get(), key, Qt::ShiftModifier);
            area->rows();
            // The lookup gives null while the diff is still hidden, so this shows that the key
            // with Shift did not open it.
            QVERIFY(!accessibleChild(area.get(), QStringLiteral("new 2, added: TWO")));
            QTest::keyClick(area.get(), key);
            area->rows();
            QVERIFY(accessibleChild(area.get(), QStringLiteral("new 2, added: TWO")));

            const auto current = [&] {
                return accessibleOf(area.get())->focusChild()->text(QAccessible::Name);
            };
            // Which row has the keyboard after the diff replaces the notice is not assumed; Up is
            // pressed until the file header, which is above the lines, is reached.
            while (!current().startsWith(QStringLiteral("Modified, a.txt")))
                QTest::keyClick(area.get(), Qt::Key_Up);
            QTest::keyClick(area.get(), key);
            QTRY_VERIFY(WindowPresentation::of(*model)->collapsedFiles().contains(QStringLiteral("a.txt")));
            settle(*model);
        }
    }

    // Next Hunk puts the keyboard on the hunk it moves to, so the arrows go on from there.
    void theArrowsGoOnFromTheHunkMovedTo() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = focusedUnified(*model);
        QTRY_VERIFY(area->hasFocus());
        const auto current = [&] { return accessibleOf(area.get())->focusChild()->text(QAccessible::Name); };
        QTest::keyClick(area.get(), Qt::Key_Down);
        // With no current row before it, the first Down lands on the first row instead of stepping
        // past it.
        QCOMPARE(current(), QStringLiteral("Modified, a.txt, +3 −3"));

        ReviewOperations::of(*model).focusAdjacentHunk(1);
        ReviewOperations::of(*model).focusAdjacentHunk(1);
        QCOMPARE(current(), QStringLiteral("@@ -12,7 +12,7 @@"));
        QTest::keyClick(area.get(), Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("old 12, new 12, unchanged: 12"));
        QCOMPARE(ReviewState::of(*model).focusedHunk(),
                 std::optional(HunkStop{QStringLiteral("a.txt"), DiffPart::unstaged, 1}));
    }

    void sideBySideRowsReadBothSidesAndKeepMenusOnTheKeyboard() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model, {1600, 1400});
        area->setPreferSplit(true);
        // The preference alone may not be enough in a narrow area, so the layout is checked before
        // the names that depend on it.
        QVERIFY(area->split());
        area->rows();
        // A removed line and the added one beside it share a row and are read as one name, old
        // side first. A context line stands on both sides but is read once.
        QVERIFY(accessibleNames(area.get(), QAccessible::ListItem)
                    .contains(QStringLiteral("old 2, removed: 2; new 2, added: TWO")));
        QVERIFY(accessibleNames(area.get(), QAccessible::ListItem)
                    .contains(QStringLiteral("old 1, new 1, unchanged: 1")));

        // The Menu key opens the menu of the row the keyboard is on, not of the list's middle.
        area->setFocus();
        QAccessibleInterface* hunk = accessibleChild(area.get(), QStringLiteral("@@ -12,7 +12,7 @@"));
        QVERIFY(hunk);
        hunk->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, area->rect().center(),
                                  area->mapToGlobal(area->rect().center()));
        QApplication::sendEvent(area.get(), &menuKey);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(!menu->actions().isEmpty());
        menu->close();
        // Opening and closing the menu must leave the keyboard where it was, so the row fetched
        // before is asked again.
        QVERIFY(hunk->state().focused);

        hunk = accessibleChild(area.get(), QStringLiteral("old 2, removed"));
        // The menu is asked of the row itself, without giving it the focus first.
        hunk->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->close();
    }
};

// The .moc include after this has to stay: a class with Q_OBJECT declared in a .cpp file needs its
// generated code compiled into that same file.
CORVASK_WIDGETS_TEST_MAIN(DiffAreaAccessTest)
#include "test_diff_area_access.moc"
