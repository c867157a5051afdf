/*
 * Drives the diff view as a user would and checks the rows it shows, the state it leaves in the
 * model and what git then reports. Each test makes a temporary repository, starts a view model on
 * it, lays a DiffArea over that model and clicks, scrolls or types at places the area itself names
 * through its rows and target rectangles. Results that come through the model's operations arrive
 * later, so they are polled with a timeout rather than read at once. Repository, model and area
 * are declared in that order, so the area goes first on the way out and never outlives the model
 * it points to.
 */
#include "app/model/changes_state.h"
#include "app/model/draft_note.h"
#include "app/model/part_key.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/round_view.h"
#include "app/views/review/diff_area.h"
#include "kit/git/diff_scope.h"
#include "kit/review/review_record.h"
#include "support/artefacts.h"
#include "support/changes_state_writer.h"
#include "support/model_reads.h"
#include "support/review_state_writer.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Kind = DiffArea::RowKind;
using Target = DiffArea::Target;

// Makes a text of count lines where line i, counted from 1, holds its own number unless replaced
// has an entry for i. Each line ends in a newline, the last one too. numbered(3, {{2, "TWO"}})
// gives "1\nTWO\n3\n"; an entry beyond count has no effect. A line's text thus tells its place in
// the file, which lets the tests check the wanted line by content.
QByteArray numbered(int count, const QHash<int, QByteArray>& replaced = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += replaced.value(i, QByteArray::number(i)) + '\n';
    return text;
}

// The kinds of the rows, as letters: h header, n notice, p placeholder, c conflict, l part label,
// H hunk header, . line, s split line, e empty part, E empty state, b bottom, ! error, i image,
// N notes under a line, O notes that match no line, x conflict.
QString shape(const DiffArea& area) {
    // The result has one letter per row, in order, so a whole layout is compared as one string.
    // With no default case, a kind that is missing here adds no letter and the string comes out
    // one short; a new kind needs a letter of its own.
    QString out;
    for (const DiffArea::Row& row : area.rows()) {
        switch (row.kind) {
        case Kind::errorText:
            out += u'!';
            break;
        case Kind::fileHeader:
            out += u'h';
            break;
        case Kind::notice:
            out += u'n';
            break;
        case Kind::placeholder:
            out += u'p';
            break;
        case Kind::conflictPlaceholder:
            out += u'c';
            break;
        case Kind::partLabel:
            out += u'l';
            break;
        case Kind::hunkHeader:
            out += u'H';
            break;
        case Kind::line:
            out += u'.';
            break;
        case Kind::splitLine:
            out += u's';
            break;
        case Kind::emptyPart:
            out += u'e';
            break;
        case Kind::emptyState:
            out += u'E';
            break;
        case Kind::bottomPadding:
            out += u'b';
            break;
        case Kind::imageDiff:
            out += u'i';
            break;
        case Kind::notes:
            out += u'N';
            break;
        case Kind::orphanNotes:
            out += u'O';
            break;
        case Kind::conflict:
            out += u'x';
            break;
        }
    }
    return out;
}

// The first row of the kind in the file's part, and with a hunk and line when given.
int rowOf(const DiffArea& area, Kind kind, int file = 0, int hunk = -1, int line = -1, int section = -1) {
    // A negative hunk, line or section matches any value, but file is always compared and defaults
    // to the first one. The line is an index into the hunk's lines, counted from 0 with removed
    // and added lines alike, not a line number of the file.
    const auto& rows = area.rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const DiffArea::Row& row = rows[size_t(i)];
        if (row.kind == kind && row.file == file && (hunk < 0 || row.hunk == hunk) &&
            (line < 0 || row.line == line) && (section < 0 || row.section == section))
            return i;
    }
    // No match gives -1, which callers must not use as an index into rows().
    return -1;
}

// Clicks the middle of the target that the area reports for the row, so tests hold no pixel
// positions of their own. The target has to lie inside the viewport already, since nothing is
// scrolled here; that is why most areas are made tall. A failed check marks the test as failed but
// returns from this helper only, and the caller's next lines still run.
void click(DiffArea& area, int row, Target target, Qt::KeyboardModifiers modifiers = {}, bool right = false) {
    const QRect rect = area.targetRect(row, target, right);
    QVERIFY2(rect.isValid(), "no such target");
    QVERIFY(area.viewport()->rect().contains(rect.center()));
    QTest::mouseClick(area.viewport(), Qt::LeftButton, modifiers, rect.center());
}

// The difference between HEAD and the index, which is empty when nothing is staged. Colours are
// turned off so that a plain search for "+TWO" matches whatever the user's git settings are.
QString cached(const TempRepo& repo) {
    return repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--no-color")});
}

// A file part without an entry gives an empty set, so tests can't tell a missing entry from an
// empty one here; they look at the whole selection where that matters.
QSet<LineRef> selectionOf(const RepositoryState& model, const QString& path, DiffPart part) {
    return ReviewState::of(model).selection().value(PartKey{path, part});
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the test of the same name. The helpers stand outside the slots section so
// that they are not run as tests.
class DiffAreaTest : public QObject {
    Q_OBJECT

  private:
    // One object serves every model the tests make, so it has to live as long as the test class
    // and not just one test.
    RecordingWatchers watchers;

    // a.txt of 20 lines with lines 2 and 3 and line 15 changed: two hunks in the unstaged part.
    ViewModel twoHunks(TempRepo& repo) {
        repo.commitFile(QStringLiteral("a.txt"), numbered(20));
        repo.write(QStringLiteral("a.txt"), numbered(20, {{2, "TWO"}, {3, "THREE"}, {15, "FIFTEEN"}}));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        return model;
    }

    // Sets the folding limit and wrapping outright so that no test depends on defaults. The limit
    // of 1500 lines lies far above most diffs here, and 1400 pixels of height keep the rows of
    // small diffs in view for click(). The area holds a plain pointer to the model, which must
    // therefore stay alive longer.
    std::unique_ptr<DiffArea> areaOver(RepositoryState& model, QSize size = {800, 1400}) {
        auto area = std::make_unique<DiffArea>(&model);
        area->setCollapseLines(1500);
        area->setWrapLines(true);
        area->resize(size);
        area->show();
        // The result is dropped on purpose: a window that is never reported as exposed does not
        // fail the test at this point.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(area.get());
        return area;
    }

  private Q_SLOTS:
    // Scrolling by hand moves the focus to the file under the top edge, so the sidebar's highlight
    // follows the reading; a scroll the program makes leaves the focus where it was put.
    void theFocusFollowsTheUsersScrolling() {
        TempRepo repo;
        QHash<int, QByteArray> all;
        // With all 40 lines changed, each file shows 40 removed and 40 added lines, far more than
        // the 400 pixel high area can hold, so b.txt reaches the top edge only by scrolling.
        for (int i = 1; i <= 40; ++i)
            all.insert(i, "changed " + QByteArray::number(i));
        for (const QString& name :
             {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")})
            repo.commitFile(name, numbered(40));
        for (const QString& name :
             {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")})
            repo.write(name, numbered(40, all));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model, {800, 400});
        QCoreApplication::processEvents();
        QScrollBar* bar = area->verticalScrollBar();
        // Steps the bar as its arrow button would, until the focus has moved on. The bound of 200
        // steps ends the loop if it never moves, and the comparison after it then fails instead of
        // the test hanging.
        for (int step = 0; step < 200 && ReviewState::of(*model).focusedFile() != QStringLiteral("b.txt");
             ++step) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCoreApplication::processEvents();
        }
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("b.txt"));
        // setValue() changes the value without the actionTriggered signal that triggerAction()
        // sends, so it stands for a scroll made by the program. The view is back at a.txt, yet the
        // focus has to stay on b.txt.
        bar->setValue(0);
        QCoreApplication::processEvents();
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("b.txt"));
        // The bar is at its minimum already, so this action changes no value and no valueChanged
        // signal follows. The focus has to move on the user's action alone.
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QTRY_COMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("a.txt"));
        settle(*model);
    }

    void stagesAndUnstagesAHunk() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model);
        QCOMPARE(shape(*area), QStringLiteral("hH........H........b"));

        click(*area, rowOf(*area, Kind::hunkHeader, 0, 0), Target::hunkAction);
        // The index is awaited first and the rows after it, since the view can only show the
        // staged part once the changes have been read again.
        QTRY_VERIFY_WITH_TIMEOUT(cached(repo).contains(QStringLiteral("+TWO")), 60000);
        // Now a staged part with its label over an unstaged one.
        QTRY_COMPARE_WITH_TIMEOUT(shape(*area), QStringLiteral("hlH........lH........b"), 60000);
        settle(*model);
        QVERIFY(!cached(repo).contains(QStringLiteral("FIFTEEN")));

        // Both parts now have a hunk 0, as the hunk left unstaged is counted from 0 again within
        // its own part. Section 0 picks the staged one, which stands first.
        const int staged = rowOf(*area, Kind::hunkHeader, 0, 0, -1, 0);
        QCOMPARE(area->rows()[size_t(staged)].section, 0);
        click(*area, staged, Target::hunkAction);
        QTRY_VERIFY_WITH_TIMEOUT(cached(repo).isEmpty(), 60000);
        // With the staged part gone, the unstaged one stands alone and loses its label, so the
        // shape is the one the test began with.
        QTRY_COMPARE_WITH_TIMEOUT(shape(*area), QStringLiteral("hH........H........b"), 60000);
        settle(*model);
    }

    void stagesSelectedLines() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model);
        // Hunk 0: 1, -2, -3, +TWO, +THREE, 4, 5, 6. Select the removal of 2 and the addition of TWO.
        click(*area, rowOf(*area, Kind::line, 0, 0, 1), Target::oldGutter);
        click(*area, rowOf(*area, Kind::line, 0, 0, 3), Target::newGutter);
        click(*area, rowOf(*area, Kind::line, 0, 1, 3), Target::newGutter);
        QCOMPARE(selectionOf(*model, QStringLiteral("a.txt"), DiffPart::unstaged),
                 (QSet<LineRef>{{0, 1}, {0, 3}, {1, 3}}));
        click(*area, rowOf(*area, Kind::hunkHeader, 0, 0), Target::hunkAction);
        QTRY_VERIFY_WITH_TIMEOUT(cached(repo).contains(QStringLiteral("+TWO")), 60000);
        settle(*model);
        const QString staged = cached(repo);
        // The newline in the searched text ties it to the end of a line, so that only the removal
        // of the whole line "2" or "3" counts, not a longer number or a part of the hunk header
        // that starts alike.
        QVERIFY(staged.contains(QStringLiteral("-2\n")));
        QVERIFY(!staged.contains(QStringLiteral("-3\n")));
        QVERIFY(!staged.contains(QStringLiteral("THREE")));
        QVERIFY(!staged.contains(QStringLiteral("FIFTEEN")));
        // Staging ends the file's whole unstaged selection, hunk 1's line included.
        QTRY_VERIFY(ReviewState::of(*model).selection().isEmpty());
    }

    void selectsByGutterClicks_data() {
        QTest::addColumn<QStringList>("clicks"); // "hunk:line:gutter[:shift]", gutter o or n
        QTest::addColumn<QList<LineRef>>("selected");
        QTest::newRow("a click selects") << QStringList{"0:1:o"} << QList<LineRef>{{0, 1}};
        QTest::newRow("old then new gutter of one line deselects")
            << QStringList{"0:1:o", "0:1:n"} << QList<LineRef>{};
        QTest::newRow("a removed line's empty new gutter selects it")
            << QStringList{"0:2:n"} << QList<LineRef>{{0, 2}};
        QTest::newRow("context is not selectable") << QStringList{"0:0:o", "0:5:n"} << QList<LineRef>{};
        QTest::newRow("shift-click extends over changed lines")
            << QStringList{"0:1:o", "0:4:n:shift"} << QList<LineRef>{{0, 1}, {0, 2}, {0, 3}, {0, 4}};
        QTest::newRow("shift-click extends from the greatest line")
            << QStringList{"0:1:o", "0:4:n", "0:2:o:shift"} << QList<LineRef>{{0, 1}, {0, 2}, {0, 3}, {0, 4}};
        QTest::newRow("shift-click across hunks skips context")
            << QStringList{"0:3:n", "1:4:n:shift"} << QList<LineRef>{{0, 3}, {0, 4}, {1, 3}, {1, 4}};
        QTest::newRow("shift-click with nothing selected selects one")
            << QStringList{"1:3:o:shift"} << QList<LineRef>{{1, 3}};
    }
    void selectsByGutterClicks() {
        QFETCH(QStringList, clicks);
        QFETCH(QList<LineRef>, selected);
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model);
        // A step such as "0:4:n:shift" splits into four parts; only the presence of the fourth
        // counts, not its text. The row is looked up anew for each step, because a click may have
        // changed the rows.
        for (const QString& step : clicks) {
            const QStringList parts = step.split(u':');
            const int row = rowOf(*area, Kind::line, 0, parts[0].toInt(), parts[1].toInt());
            click(*area, row, parts[2] == u'o' ? Target::oldGutter : Target::newGutter,
                  parts.size() > 3 ? Qt::ShiftModifier : Qt::NoModifier);
        }
        // Compared as sets, so the order in which the lines were clicked or listed plays no part.
        QCOMPARE(selectionOf(*model, QStringLiteral("a.txt"), DiffPart::unstaged),
                 QSet<LineRef>(selected.begin(), selected.end()));
        if (!selected.isEmpty()) {
            // The selection shows in the hunk's actions.
            const int header = rowOf(*area, Kind::hunkHeader, 0, selected.first().hunk);
            QVERIFY(area->targetRect(header, Target::hunkAction).isValid());
        }
        settle(*model);
    }

    void selectsInSplitHalves() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model, {1000, 1400});
        // This states a wish only; the width decides as well. At 1000 pixels the halves are shown,
        // and at 899 further down the area falls back to the unified layout with the wish still
        // set.
        area->setPreferSplit(true);
        QVERIFY(area->split());
        // Hunk 0 side by side: 1|1, -2|+TWO, -3|+THREE, 4|4, 5|5, 6|6.
        QCOMPARE(shape(*area), QStringLiteral("hHssssssHsssssssb"));
        const int pair = rowOf(*area, Kind::splitLine, 0, 0, 1);
        click(*area, pair, Target::newGutter, {}, true);
        click(*area, pair, Target::oldGutter, {}, false);
        QCOMPARE(selectionOf(*model, QStringLiteral("a.txt"), DiffPart::unstaged),
                 (QSet<LineRef>{{0, 1}, {0, 3}}));
        QVERIFY(!area->targetRect(rowOf(*area, Kind::splitLine, 0, 0, 0), Target::oldGutter).isNull());
        area->resize(899, 1400);
        QVERIFY(!area->split());
        QCOMPARE(shape(*area), QStringLiteral("hH........H........b"));
        settle(*model);
    }

    void discardsAHunkFromItsMenu() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model);
        click(*area, rowOf(*area, Kind::hunkHeader, 0, 1), Target::hunkMenu);
        QMenu* menu = nullptr;
        // The menu is waited for as the active popup, and the assignment inside the check keeps
        // the pointer for the lines after it.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QStringList texts;
        QAction* discard = nullptr;
        for (QAction* action : menu->actions()) {
            texts.append(action->text());
            if (action->text() == QStringLiteral("Discard Hunk")) discard = action;
        }
        // Comparing the texts first also guards the trigger below: if "Discard Hunk" were missing,
        // the test would end here and discard would not be used as a null pointer.
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("Edit and Stage Hunk…"), QStringLiteral("Discard Hunk")}));
        discard->trigger();
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(repo.read(QStringLiteral("a.txt")),
                                  numbered(20, {{2, "TWO"}, {3, "THREE"}}), 60000);
        settle(*model);
    }

    void untrackedFilesKeepTheirLinesWhole() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("new.txt"), "one\ntwo\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model);
        click(*area, rowOf(*area, Kind::line, 0, 0, 0), Target::newGutter);
        click(*area, rowOf(*area, Kind::hunkHeader, 0, 0), Target::hunkMenu);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        // No editing of a file git does not know, and no discarding of some of its lines.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Discard Selected Lines"));
        QVERIFY(!menu->actions().first()->isEnabled());
        menu->close();
        settle(*model);
    }

    void reviewPartsHaveNoActions() {
        TempRepo repo;
        auto model = twoHunks(repo);
        run(ReviewOperations::of(*model).stage(changedFile(*model, QStringLiteral("a.txt")),
                                               QSet<LineRef>{{0, 1}, {0, 3}}));
        auto area = areaOver(*model);
        QCOMPARE(shape(*area), QStringLiteral("hlH.......lH.......H........b"));
        ReviewOperations::of(*model).setRoundView(
            RoundView::sinceCommit(CommitSummary{QStringLiteral("abc"), QStringLiteral("s"), {}}));
        // One review part (the unstaged diff), unlabelled, without actions or selectable gutters.
        QCOMPARE(shape(*area), QStringLiteral("hH.......H........b"));
        const int header = rowOf(*area, Kind::hunkHeader);
        QVERIFY(area->targetRect(header, Target::hunkAction).isNull());
        QVERIFY(area->targetRect(header, Target::hunkMenu).isNull());
        // The gutter is still there to be hit, since click() needs a valid rectangle, but the
        // click must leave the selection empty.
        click(*area, rowOf(*area, Kind::line, 0, 0, 1), Target::oldGutter);
        QVERIFY(ReviewState::of(*model).selection().isEmpty());
        // Notes can still be started there.
        area->hoverRow(rowOf(*area, Kind::line, 0, 0, 1));
        click(*area, rowOf(*area, Kind::line, 0, 0, 1), Target::noteButton);
        QVERIFY(ReviewState::of(*model).draftNote());
        QCOMPARE(ReviewState::of(*model).draftNote()->lineText, QStringLiteral("3"));
        settle(*model);
    }

    // A note stands under the line it was written on, in either layout, and one whose line is gone
    // after the file's hunks.
    void placesNoteRowsUnderTheirLines() {
        TempRepo repo;
        auto model = twoHunks(repo);
        ReviewRecord record = ReviewState::of(*model).record();
        record.notes.append(ReviewNote::make(testing::selectedWorktree(*model), QStringLiteral("a.txt"),
                                             ReviewNote::Side::new_, 4, QStringLiteral("4"), {},
                                             QStringLiteral("on 4")));
        record.notes.append(ReviewNote::make(testing::selectedWorktree(*model), QStringLiteral("a.txt"),
                                             ReviewNote::Side::new_, 9, QStringLiteral("gone"), {},
                                             QStringLiteral("outdated")));
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        auto area = areaOver(*model);
        // Hunk 0: 1, -2, -3, +TWO, +THREE, 4 and its note, 5, 6.
        QCOMPARE(shape(*area), QStringLiteral("hH......N..H........Ob"));
        QCOMPARE(area->rows()[size_t(rowOf(*area, Kind::notes))].line, 5);
        area->resize(1400, 1400);
        area->setPreferSplit(true);
        QVERIFY(area->split());
        // The removed and added lines share rows here, so 4 is the fourth row of its hunk instead
        // of the sixth, and the note follows it there.
        QCOMPARE(shape(*area), QStringLiteral("hHssssNssHsssssssOb"));
        settle(*model);
    }

    void showsLabelsAndPlaceholders() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("empty.txt"), "");
        // The length is given because the data starts with a zero byte; taken as a C string it
        // would be empty. That same byte makes git treat the file as binary.
        repo.write(QStringLiteral("pic.bin"), QByteArray("\0\1\2\3", 4));
        repo.git({QStringLiteral("add"), QStringLiteral("empty.txt")});
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model);
        QCOMPARE(ChangesState::of(*model).changes().size(), 2);
        // empty.txt: a lone staged part is labelled; pic.bin: its reason.
        QCOMPARE(shape(*area), QStringLiteral("hlehpb"));
        QCOMPARE(area->body(1).text, QStringLiteral("Binary file. Changes are listed but not shown."));

        // Listed by name before the lines come: not "Empty file.", not the binary reason yet, and no
        // counts in the headers.
        ChangesStateWriter::setChanges(ChangesState::of(*model), repo.repository().changedNames());
        // Both files now have just a header and a placeholder. The label and the empty part of
        // empty.txt have to go, as nothing but its name is known at this point.
        QTRY_COMPARE(shape(*area), QStringLiteral("hphpb"));
        for (const int file : {0, 1})
            QCOMPARE(area->body(file).text, QStringLiteral("Loading the diff\u2026"));
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(area.get(), dark);
            QVERIFY(saveGrab(*area, dark ? QStringLiteral("diff-names-dark.png")
                                         : QStringLiteral("diff-names-light.png")));
        }
        settle(*model);
    }

    void unfoldsALargeDiff() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model);
        area->setCollapseLines(5);
        QCOMPARE(shape(*area), QStringLiteral("hnb"));
        // The count is of diff lines only, 8 + 8 = 16, without the hunk headers. That is above the
        // limit of 5 set here, so a single notice stands in place of both hunks.
        QCOMPARE(area->body(0).text, QStringLiteral("Large diff (16 lines). Click to load it."));
        click(*area, 1, Target::unfold);
        QCOMPARE(shape(*area), QStringLiteral("hH........H........b"));
        QVERIFY(area->expanded().contains(QStringLiteral("a.txt")));
        settle(*model);
    }

    // A diff of more lines than one step takes is built between events, with a progress line along
    // the bottom meanwhile, and ends as one built at once does; Home and End then reach its ends.
    // Side by side, the hunk's rows are made as the build reaches them too.
    void buildsAHugeDiffInSteps_data() {
        QTest::addColumn<bool>("split");
        QTest::newRow("unified") << false;
        QTest::newRow("side by side") << true;
    }
    void buildsAHugeDiffInSteps() {
        QFETCH(bool, split);
        TempRepo repo;
        QByteArray before, after;
        for (int i = 0; i < 30'000; ++i) {
            before += "old line " + QByteArray::number(i) + '\n';
            after += "new line " + QByteArray::number(i) + '\n';
        }
        repo.commitFile(QStringLiteral("big.txt"), before);
        repo.write(QStringLiteral("big.txt"), after);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        // The widths lie on either side of the point where the split layout becomes possible, and
        // the limit of 100,000 lines set below stays above the 60,000 diff lines, so the diff is
        // not folded away.
        auto area = areaOver(*model, {split ? 1000 : 700, 500});
        area->setWrapLines(false);
        area->setPreferSplit(split);
        area->setCollapseLines(100'000);
        area->hitTest(QPoint(1, 1)); // any use starts the build; only its first step runs now
        QVERIFY(area->isBuilding());
        // Strictly between 0 and 1: the first step has done some work, but not all of it.
        QVERIFY(area->buildProgress() > 0 && area->buildProgress() < 1);
        // A loaded machine's step may take few lines: let the bar pass the pixel looked at below.
        QTRY_VERIFY_WITH_TIMEOUT(area->buildProgress() > 0.02 || !area->isBuilding(), 30000);
        const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
        QDir().mkpath(artefacts);
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(area.get(), dark);
            const QImage building = area->viewport()->grab().toImage();
            // The pixel looked at is the fifth from the left, near the bottom edge. At a progress
            // of 0.02 the line is about 14 pixels long in a 700 pixel wide view and 20 in one of
            // 1000, so it covers that pixel.
            QCOMPARE(building.pixelColor(4, building.height() - 2).rgb(),
                     Tokens::color(Color::accent, dark).rgb());
            QVERIFY(
                building.save(artefacts + QStringLiteral("/diff-building-%1%2.png")
                                              .arg(split ? QStringLiteral("split-") : QString(),
                                                   dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // Had the build ended during the grabs, they would not show what they are meant to show;
        // this makes sure it was still running after the last one.
        QVERIFY(area->isBuilding());

        QTRY_VERIFY_WITH_TIMEOUT(!area->isBuilding(), 60000);
        QCOMPARE(area->split(), split);
        // Every old line is replaced, which gives 30,000 removed and 30,000 added lines: 60,000
        // rows when unified, or 30,000 pairs side by side.
        QCOMPARE(shape(*area), QStringLiteral("hH") +
                                   (split ? QString(30'000, u's') : QString(60'000, u'.')) +
                                   QStringLiteral("b"));
        const QImage built = area->viewport()->grab().toImage();
        QVERIFY(built.pixelColor(4, built.height() - 2).rgb() !=
                Tokens::color(Color::accent, area.get()).rgb());

        QScrollBar* bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The very last row is the bottom padding, so the last line is one before it. Unified
        // there are 60,003 rows, and the last line has index 60,001.
        const int lastLine = int(area->rows().size()) - 2;
        for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ControlModifier}) {
            QTest::keyClick(area.get(), Qt::Key_End, modifiers);
            QCOMPARE(bar->value(), bar->maximum());
            QVERIFY(area->viewport()->rect().intersects(area->rowRect(lastLine)));
            QTest::keyClick(area.get(), Qt::Key_Home, modifiers);
            QCOMPARE(bar->value(), 0);
        }
        settle(*model);
    }

    void emptyStatePerScope() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model);
        QCOMPARE(shape(*area), QStringLiteral("E"));
        // Nothing is changed, so the empty state is the only row and has index 0. The branch scope
        // has nothing to show either, but once it is chosen the offer to read the branch must be
        // gone.
        click(*area, 0, Target::readBranch);
        QTRY_COMPARE_WITH_TIMEOUT(ReviewState::of(*model).scope(), DiffScope::branch, 60000);
        settle(*model);
        QCOMPARE(shape(*area), QStringLiteral("E"));
        QVERIFY(area->targetRect(0, Target::readBranch).isNull());
    }

    void showsHelpTexts() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\nb");
        repo.write(QStringLiteral("a.txt"), "a\nc");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model);
        auto helpAt = [&](const QPoint& point) {
            // Hiding a tooltip can take a moment, and a help text left over from the previous call
            // would be taken for this one's answer. If it does not go away, the returned text
            // matches no expectation, so the comparison fails with a telling message.
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QStringLiteral("(the last help stays shown)");
            QHelpEvent help(QEvent::ToolTip, point, area->viewport()->mapToGlobal(point));
            // Sent rather than posted, so the event has been handled when the call returns and the
            // tooltip can be read right after it.
            QCoreApplication::sendEvent(area->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const int added = rowOf(*area, Kind::line, 0, 0, 2);
        QCOMPARE(helpAt(area->targetRect(added, Target::oldGutter).center()),
                 QStringLiteral("Select for staging (Shift-click to extend)"));
        QCOMPARE(helpAt(area->targetRect(rowOf(*area, Kind::line, 0, 0, 0), Target::newGutter).center()),
                 QString());
        area->hoverRow(added);
        QCOMPARE(helpAt(area->targetRect(added, Target::noteButton).center()),
                 QStringLiteral("Add a note on this line"));
        const QRect row = area->rowRect(added);
        const int textStart = 2 * DiffArea::gutterWidth + LineText::markerWidth;
        // The line's text is the single letter "c", so 20 pixels past the text's start lies the
        // mark for the missing newline, and 200 pixels past it nothing is left to explain.
        QCOMPARE(helpAt(QPoint(textStart + 20, row.center().y())),
                 QStringLiteral("No newline at end of file"));
        QCOMPARE(helpAt(QPoint(textStart + 200, row.center().y())), QString());
        settle(*model);
    }

    void copiesDraggedText() {
        TempRepo repo;
        auto model = twoHunks(repo);
        auto area = areaOver(*model);
        const QRect first = area->rowRect(rowOf(*area, Kind::line, 0, 0, 3));
        const QRect second = area->rowRect(rowOf(*area, Kind::line, 0, 0, 4));
        const int textStart = 2 * DiffArea::gutterWidth + LineText::markerWidth;
        // The press lands one pixel into the text of +TWO and the release far to the right of the
        // end of +THREE, so both lines are taken whole. The copied text has to hold neither line
        // numbers nor the + markers.
        QTest::mousePress(area->viewport(), Qt::LeftButton, {}, QPoint(textStart + 1, first.center().y()));
        QTest::mouseMove(area->viewport(), QPoint(textStart + 400, second.center().y()));
        QTest::mouseRelease(area->viewport(), Qt::LeftButton, {},
                            QPoint(textStart + 400, second.center().y()));
        QCOMPARE(area->selectedText(), QStringLiteral("TWO\nTHREE"));
        area->setFocus();
        QTest::keySequence(area.get(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("TWO\nTHREE"));
        settle(*model);
    }

    void keepsTheFirstVisibleRowWhileMeasuring() {
        TempRepo repo;
        QByteArray text;
        for (int i = 0; i < 400; ++i)
            text +=
                (i % 3 ? QByteArray("short ") : QByteArray(300, 'w') + ' ') + QByteArray::number(i) + '\n';
        repo.commitFile(QStringLiteral("a.txt"), "");
        repo.write(QStringLiteral("a.txt"), text);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model, {600, 400});
        const int target = rowOf(*area, Kind::line, 0, 0, 200);
        area->verticalScrollBar()->setValue(
            int(area->rowRect(target).top() + area->verticalScrollBar()->value()));
        // rowRect() is relative to the viewport, so adding the scroll value above gave the row's
        // place in the whole content and scrolled it to the top. Its place is noted before the
        // repaint, because painting measures rows, and a changed height must not push the first
        // visible row away.
        const QRect before = area->rowRect(target);
        area->viewport()->repaint();
        QCOMPARE(area->rowRect(target).top(), before.top());
        // A long line wraps over several lines once measured.
        const int longRow = rowOf(*area, Kind::line, 0, 0, 201);
        QVERIFY(area->rowRect(longRow).height() > 3 * area->rowRect(target).height());
        // The file's header stays pinned over the lines at the top edge.
        const QImage shown = area->viewport()->grab().toImage();
        // The header's own row lies some 200 lines further up by now, so its colour here can only
        // come from the pinned copy.
        QCOMPARE(shown.pixelColor(shown.width() / 2, DiffArea::fileHeaderHeight / 2).rgb(),
                 Tokens::color(Color::chip, area.get()).rgb());
        // It takes the clicks on it, as its row would.
        QVERIFY(area->hitTest(QPoint(DiffArea::fileHeaderHeight * 4, 10)).target == Target::none);
        // Only the left end of the pinned header folds the file; the point further to the right,
        // tested before, has no target.
        QVERIFY(area->hitTest(QPoint(20, 18)).target == Target::headerFold);
        settle(*model);
    }

    // While the loop is idle after a paint, the page under the viewport is laid out ahead; a Page Down
    // then shows it as it shows when it is laid out only as it comes into view, wrapped lines and all.
    void showsAPageLaidOutAheadAsItWould() {
        TempRepo repo;
        QByteArray before, after;
        // Long old lines come every 7th and long new ones every 5th, so side by side the halves of
        // a pair often differ in height: at 5 only the new line is long, at 7 only the old one,
        // and at 35 both are.
        for (int i = 0; i < 300; ++i) {
            before += "old " + QByteArray::number(i) + (i % 7 ? QByteArray() : QByteArray(150, 'o')) + '\n';
            after += "new " + QByteArray::number(i) + (i % 5 ? QByteArray() : QByteArray(120, 'n')) + '\n';
        }
        repo.commitFile(QStringLiteral("a.txt"), before);
        repo.write(QStringLiteral("a.txt"), after);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        for (const bool split : {false, true}) {
            QList<QImage> pages;
            // Each pass makes a new area, so no line laid out in the first can help the second.
            // Page 0 comes from an area that had idle time after its paint and page 1 from one
            // that had none.
            for (const bool idle : {true, false}) {
                auto area = areaOver(*model, {1000, 400});
                area->setPreferSplit(split);
                QCoreApplication::processEvents(); // the queued rebuild, and the scroll bar it shows
                // Built again at once, with no line laid out yet.
                area->setWrapLines(true);
                QCOMPARE(area->rows().empty(), false);
                area->viewport()->repaint();
                const QImage first = area->viewport()->grab().toImage();
                if (idle) {
                    // This gives the loop the idle time in which the next page is laid out;
                    // without it both passes would take the same path and the final comparison
                    // would show nothing.
                    QCoreApplication::processEvents();
                    // Laying out ahead changes nothing in view.
                    QCOMPARE(area->viewport()->grab().toImage(), first);
                }
                QTest::keyClick(area.get(), Qt::Key_PageDown);
                QVERIFY(area->verticalScrollBar()->value() > 0);
                pages.append(area->viewport()->grab().toImage());
            }
            // Compares whole images, so a single pixel of difference in wrapping or position fails
            // the test.
            QVERIFY2(pages[0] == pages[1], split ? "side by side" : "unified");
        }
        settle(*model);
    }

    void grabsInLightAndDark() {
        TempRepo repo;
        repo.commitFile(
            QStringLiteral("src/main.cpp"),
            "#include <cstdio>\n\nint main() {\n    int count = 1;\n    std::printf(\"%d\\n\", count);\n"
            "    return 0;\n}\n");
        repo.commitFile(QStringLiteral("notes.txt"), numbered(20));
        repo.write(QStringLiteral("src/main.cpp"),
                   "#include <cstdio>\n\nint main() {\n    int count = 42; // the answer\n"
                   "    std::printf(\"count is %d\\n\", count);\n    return 0;\n}");
        repo.write(QStringLiteral("notes.txt"), numbered(20, {{4, "four, spelled out"}, {16, "sixteen"}}));
        repo.git({QStringLiteral("add"), QStringLiteral("notes.txt")});
        repo.write(QStringLiteral("notes.txt"),
                   numbered(21, {{4, "four, spelled out"}, {16, "sixteen"}, {21, QByteArray(160, 'x')}}));
        // The length is given because the data ends in two zero bytes, which a C string would
        // lose.
        repo.write(QStringLiteral("logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
        QDir().mkpath(artefacts);
        struct Layout {
            const char* name;
            bool split;
            bool wrap;
        };
        for (const Layout layout :
             {Layout{"unified", false, true}, Layout{"split", true, true}, Layout{"unwrapped", false, false}})
            for (const bool dark : {false, true}) {
                auto area = areaOver(*model, {layout.split ? 1100 : 760, 1200});
                Tokens::forceAppearance(area.get(), dark);
                area->setPreferSplit(layout.split);
                area->setWrapLines(layout.wrap);
                // A selected line keeps its hunk's actions shown; a hovered one shows its note button.
                ReviewState::of(*model).setSelection(
                    {{PartKey{QStringLiteral("notes.txt"), DiffPart::unstaged}, {LineRef{0, 3}}}});
                area->hoverRow(rowOf(*area, layout.split ? Kind::splitLine : Kind::line, 2, 0, 3, 0), true);
                QTest::qWait(200);
                const QImage shot = area->grab().toImage();
                // Below the last row, whatever the fonts' heights make of the rows, lies the area's own fill.
                const int below = area->rowRect(int(area->rows().size()) - 1).bottom() + 1;
                // The colour check needs a free strip under the last row, so if the rows ever fill
                // the area the test says so plainly instead of comparing the colour of some row.
                QVERIFY2(below < area->viewport()->height(), "the rows leave no room below them");
                // The row's place is relative to the viewport but the image is of the whole area,
                // hence the mapping. The point is halfway down the free strip: with rows ending at
                // 1000 in a viewport 1200 high, it is at 1100.
                const QPoint empty =
                    area->viewport()->mapTo(area.get(), QPoint(area->viewport()->width() / 2,
                                                               (below + area->viewport()->height()) / 2));
                QCOMPARE(shot.pixelColor(empty).rgb(), Tokens::color(Color::raised, dark).rgb());
                const QString path =
                    artefacts + QStringLiteral("/diff-%1-%2.png")
                                    .arg(QLatin1String(layout.name),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QVERIFY(shot.save(path));
                qInfo("saved %s", qPrintable(path));
            }
        {
            // A repository without changes, to grab the empty state. Its model is settled inside
            // this block because the model and the repository are gone at its end.
            TempRepo clean;
            clean.commitFile(QStringLiteral("a.txt"), "a\n");
            auto empty = makeViewModel(clean.path(), watchers);
            run(empty.start());
            for (const bool dark : {false, true}) {
                auto area = areaOver(*empty, {760, 600});
                Tokens::forceAppearance(area.get(), dark);
                const QString path =
                    artefacts + QStringLiteral("/diff-empty-%1.png")
                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QVERIFY(area->grab().toImage().save(path));
            }
            settle(*empty);
        }
        settle(*model);
    }
};

// The moc file is included after this because the class with Q_OBJECT is defined in a source file
// and not in a header; its generated code needs the full class definition in front of it.
CORVASK_WIDGETS_TEST_MAIN(DiffAreaTest)
#include "test_diff_area.moc"
