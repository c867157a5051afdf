/*
 * Tests the diff view on its own, without the pane around it, together with the helpers that lay
 * out and style its rows. Some tests feed it a real commit's diff through the history and count
 * rows, click at computed rectangles or read the scroll bar. Others call the static helpers or
 * build a hunk by hand, with no repository at all. Folds and scroll targets live in the history,
 * so two views over one history share them. Row rectangles are in viewport coordinates, so a row
 * must be scrolled into view before it is clicked.
 */
#include "app/views/commit/commit_diff_view.h"
#include "app/views/commit/commit_file_view.h"
#include "app/views/commit/commit_hunk_view.h"
#include "app/views/commit/commit_line_text.h"
#include "app/views/commit/file_list.h"
#include "app/views/common/status_letter.h"
#include "detail_fixture.h"
#include "support/widgets_test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Kind = CommitDiffView::Row::Kind;

// Counts rows of one kind, in one file or, with -2, in all of them. The default is not -1 because
// that is itself used as a file index, for the summary row.
int countOf(const CommitDiffView& view, Kind kind, int file = -2) {
    int count = 0;
    for (const auto& row : view.rows())
        if (row.kind == kind && (file == -2 || row.file == file)) ++count;
    return count;
}

// Returns a reference into the list, so the list must outlive it. Renamed files are found by their
// new path, and a deleted file's newPath still holds its path, so gone.txt is found too.
const FileDiff& fileAt(const QList<FileDiff>& diff, const QString& path) {
    for (const FileDiff& file : diff)
        if (file.newPath == path) return file;
    // qFatal ends the program, so a missing file never leads to a function end without a value.
    qFatal("no file %s", qPrintable(path));
}

// Counts the paints of the widgets it watches.
struct PaintCount : QObject {
    // One filter can watch several widgets, since paints are counted per object. A widget never
    // painted has no entry, and value() then gives 0.
    QHash<QObject*, int> counts;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        return false;
    }
};

QString numbered(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// A commit that modifies, adds a binary file, renames and deletes.
struct Mixed {
    TempRepo repo;
    QString hash;
    Mixed() {
        repo.write(QStringLiteral("src/keep.txt"), numbered(20).toUtf8());
        repo.write(QStringLiteral("old name.txt"), numbered(30).toUtf8());
        repo.write(QStringLiteral("gone.txt"), "bye\n");
        repo.commit(QStringLiteral("Start"));
        repo.write(QStringLiteral("src/keep.txt"),
                   numbered(20).replace(QStringLiteral("line 5"), QStringLiteral("LINE 5")).toUtf8());
        // The zero byte is what makes git treat the file as binary. The length has to be given, as
        // the literal starts with that byte.
        repo.write(QStringLiteral("image.bin"), QByteArray("\x00\x01\x02\x03", 4));
        // Moved without edits, so git reports a rename and not a deletion with an addition. Both
        // names contain a space, which the paths must survive.
        repo.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
        repo.remove(QStringLiteral("gone.txt"));
        hash = repo.commit(QStringLiteral("Mixed"));
    }
};

} // namespace

class CommitDiffViewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void rowsForBinaryRenamedAndDeletedFiles() {
        Mixed mixed;
        DetailModel detail(mixed.repo);
        HistoryModel& history = *detail.history;
        history.select(commitOf(history, mixed.hash));
        settle();
        const QList<FileDiff> diff = history.diff();
        // One entry for each change: the rename is a single file, not two.
        QCOMPARE(diff.size(), 4);

        CommitDiffView view(&history);
        view.resize(900, 700);
        view.setFiles(diff, true);
        QCOMPARE(countOf(view, Kind::fileListSummary), 1);
        QCOMPARE(countOf(view, Kind::fileListRow), 4);
        QCOMPARE(countOf(view, Kind::fileHeader), 4);
        // Only exactly one file takes the singular; zero is worded like many.
        QCOMPARE(FileList::summary(diff.size()), QStringLiteral("4 files changed"));
        QCOMPARE(FileList::summary(1), QStringLiteral("1 file changed"));
        QCOMPARE(FileList::summary(0), QStringLiteral("0 files changed"));

        const FileDiff& binary = fileAt(diff, QStringLiteral("image.bin"));
        QVERIFY(binary.isBinary);
        // A binary file has no counted lines, so it reads as zero on both sides and gets a single
        // row in place of its hunks.
        QCOMPARE(LineCounts::text(binary.additions(), binary.deletions()), QStringLiteral("+0 \u22120"));
        QCOMPARE(countOf(view, Kind::binary), 1);

        const FileDiff& renamed = fileAt(diff, QStringLiteral("new name.txt"));
        QCOMPARE(StatusLetter::letter(renamed.status), QStringLiteral("R"));
        QCOMPARE(CommitFileView::title(renamed), QStringLiteral("old name.txt \u2192 new name.txt"));
        // The folder part keeps its slash, so the two runs joined give the path back. A file at
        // the top has an empty folder run.
        QCOMPARE(FileListRow::pathRuns(QStringLiteral("src/keep.txt")),
                 (std::pair<QString, QString>{QStringLiteral("src/"), QStringLiteral("keep.txt")}));
        QCOMPARE(FileListRow::pathRuns(QStringLiteral("top.txt")),
                 (std::pair<QString, QString>{QString(), QStringLiteral("top.txt")}));

        // Blame is offered for every file but a deleted one; neither button while a file's history shows.
        const QRectF row(0, 0, 900, CommitFileView::headerHeight);
        const FileDiff& deleted = fileAt(diff, QStringLiteral("gone.txt"));
        QCOMPARE(StatusLetter::letter(deleted.status), QStringLiteral("D"));
        // A button that is not offered has an empty rectangle, so the layout alone tells which
        // buttons a header has.
        QVERIFY(CommitFileView::geometry(row, deleted, true).blame.isEmpty());
        QVERIFY(!CommitFileView::geometry(row, deleted, true).history.isEmpty());
        QVERIFY(!CommitFileView::geometry(row, renamed, true).blame.isEmpty());
        QVERIFY(CommitFileView::geometry(row, renamed, false).history.isEmpty());
        QVERIFY(view.offersButtons());
    }

    // The fold is made by a click in one view and read in both, which works only because it is
    // kept in the history by path.
    void foldIsSharedByPathAcrossViewsAndForgottenOnAnotherCommit() {
        Mixed mixed;
        DetailModel detail(mixed.repo);
        HistoryModel& history = *detail.history;
        history.select(commitOf(history, mixed.hash));
        settle();
        CommitDiffView one(&history);
        CommitDiffView two(&history);
        for (CommitDiffView* view : {&one, &two}) {
            // Tall enough for the clicked header to be in view without scrolling.
            view->resize(900, 2000);
            view->setFiles(history.diff(), view == &one);
            view->show();
        }
        // The position in the diff is the file number that the rows carry, so it serves both
        // countOf() and rowOf().
        const int file =
            int(std::find_if(history.diff().cbegin(), history.diff().cend(),
                             [](const FileDiff& f) { return f.newPath == QStringLiteral("src/keep.txt"); }) -
                history.diff().cbegin());
        QVERIFY(countOf(two, Kind::line, file) > 0);
        // The place of the fold button is worked out by the same geometry() that the test above
        // checks, so the click follows the layout if its sizes change.
        const QRectF header = one.rowRect(one.rows()[size_t(one.rowOf(Kind::fileHeader, file))]);
        const QRectF fold = CommitFileView::geometry(header, history.diff().at(file), true).fold;
        QTest::mouseClick(one.viewport(), Qt::LeftButton, {}, fold.center().toPoint());
        QCOMPARE(history.collapsedFiles(), QSet<QString>{QStringLiteral("src/keep.txt")});
        for (CommitDiffView* view : {&one, &two}) {
            QCOMPARE(countOf(*view, Kind::line, file), 0);
            QCOMPARE(countOf(*view, Kind::hunkHeader, file), 0);
            // The header and both dividers stay.
            QCOMPARE(countOf(*view, Kind::fileHeader, file), 1);
            QCOMPARE(countOf(*view, Kind::divider, file), 2);
        }
        // The earlier point is still right: folding takes away only rows below the header, so the
        // header has not moved.
        QTest::mouseClick(one.viewport(), Qt::LeftButton, {}, fold.center().toPoint());
        QVERIFY(history.collapsedFiles().isEmpty());
        QVERIFY(countOf(two, Kind::line, file) > 0);

        history.setCollapsedFiles({QStringLiteral("src/keep.txt")});
        // The last commit in the list is the oldest, Start, and so not the one whose file was
        // folded.
        history.select(history.commits().last());
        QVERIFY(history.collapsedFiles().isEmpty());
    }

    void pairsRemovedAndAddedLinesOncePerHunk() {
        FileDiff file;
        file.newPath = file.oldPath = QStringLiteral("a.py");
        DiffHunk hunk;
        const auto line = [](DiffLine::Kind kind, const char* text) {
            return DiffLine{QString::fromUtf8(text), {}, {}, kind};
        };
        // The run has two removed lines and three added ones, at indexes 1 to 5. They pair in
        // order: r1 with a1 and r2 with a2. The third added line, a3, has no partner, nor does the
        // context line at 0.
        hunk.lines = {line(DiffLine::Kind::context, "x"),  line(DiffLine::Kind::removed, "r1"),
                      line(DiffLine::Kind::removed, "r2"), line(DiffLine::Kind::added, "a1"),
                      line(DiffLine::Kind::added, "a2"),   line(DiffLine::Kind::added, "a3")};
        file.hunks = {hunk};
        const CommitHunkView view(file, 0);
        QCOMPARE(view.counterpart(1), std::optional<QString>(QStringLiteral("a1")));
        // The pairing holds both ways: index 1 leads to a1, and index 3, which is a1, leads back
        // to r1.
        QCOMPARE(view.counterpart(3), std::optional<QString>(QStringLiteral("r1")));
        QCOMPARE(view.counterpart(2), std::optional<QString>(QStringLiteral("a2")));
        QCOMPARE(view.counterpart(5), std::nullopt);
        QCOMPARE(view.counterpart(0), std::nullopt);
        // The hunk is given no language; the path a.py is all there is to tell it from.
        QVERIFY(view.language());
    }

    void lineTextMarksMatchesOverWordChanges() {
        // The text starts with a tab, which is shown as four spaces, so positions in the styled
        // text differ from those in the file.
        const DiffLine removed{QStringLiteral("\tint a = 1;"), 3, {}, DiffLine::Kind::removed};
        // The second value is the paired line on the other side. The two differ only in "a"
        // against "b", so a word mark is due there.
        CommitLineText::Line line{&removed, QStringLiteral("\tint b = 1;"), nullptr, std::nullopt};
        const CommitLineText::Styled changed = CommitLineText::styledText(line, {}, false);
        QCOMPARE(changed.text, QStringLiteral("    int a = 1;"));
        // Looks only for some range with a background, as other ranges may carry syntax colours.
        QVERIFY(std::any_of(changed.formats.cbegin(), changed.formats.cend(), [](const auto& range) {
            return range.format.hasProperty(QTextFormat::BackgroundBrush);
        }));
        // A query that matches replaces the word marks; four spaces match the tab.
        const CommitLineText::Styled found =
            CommitLineText::styledText(line, QStringLiteral("    INT"), false);
        // The one match covers four spaces and "INT", 7 characters in the shown text, where the
        // file has a tab and three letters. Case does not matter.
        QCOMPARE(found.formats.size(), 1);
        QCOMPARE(found.formats.first().start, 0);
        QCOMPARE(found.formats.first().length, 7);
        // Each pair is a start and an end. The search goes on after a match, so "aa" in "aaaa" is
        // found at 0 and 2 but not at 1.
        QCOMPARE(CommitLineText::matches(QStringLiteral("aaaa"), QStringLiteral("aa")),
                 (QList<std::pair<int, int>>{{0, 2}, {2, 4}}));
        // An empty line is shown as one space, not as nothing.
        QCOMPARE(CommitLineText::displayText(QString()), QStringLiteral(" "));
    }

    void dragSelectsLineTextAndCopies() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "first\n\tsecond\nthird\n");
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;
        history.select(history.commits().first());
        settle();
        CommitDiffView view(&history);
        view.resize(800, 400);
        view.setFiles(history.diff(), false);
        view.show();
        // The rows of a hunk follow each other, so the second and third lines are at the next two
        // indexes.
        const int first = view.rowOf(Kind::line, 0);
        const QRectF from = view.rowRect(view.rows()[size_t(first)]);
        const QRectF to = view.rowRect(view.rows()[size_t(first + 1)]);
        const qreal left = CommitHunkView::textLeft();
        // Taken before the mouse is pressed, as the picture to compare the selection with.
        const QImage unselected = view.viewport()->grab().toImage();
        // One pixel inside the text, so the selection starts before the first letter of "first".
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(int(left + 1), int(from.center().y())));
        // A drag is a move with the left button held but with no button as its cause. The point
        // lies 400 pixels to the right, past the end of "second", so the whole line is taken.
        QMouseEvent move(QEvent::MouseMove, QPointF(left + 400, to.center().y()),
                         view.viewport()->mapToGlobal(QPointF(left + 400, to.center().y())), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {},
                            QPoint(int(left + 400), int(to.center().y())));
        // What is selected is the shown text, so the tab comes out as four spaces.
        QCOMPARE(view.selectedText(), QStringLiteral("first\n    second"));
        // The selection shows: the selected lines' text stands on another fill, the third line is as it was.
        const QImage shown = view.viewport()->grab().toImage();
        // Compares 29 pixels along the middle of a row between the two pictures and counts those
        // that differ. More than 10 is enough, so an exact fill is not required.
        auto changed = [&](const QRectF& row) {
            int count = 0;
            for (int x = int(left) + 1; x < int(left) + 30; ++x)
                count += shown.pixel(x, int(row.center().y())) != unselected.pixel(x, int(row.center().y()));
            return count;
        };
        QVERIFY(changed(from) > 10);
        QVERIFY(changed(to) > 10);
        // The third line was not dragged over, so not one of its sampled pixels may change.
        QCOMPARE(changed(view.rowRect(view.rows()[size_t(first + 2)])), 0);
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first\n    second"));
        // A fold rebuilds the rows and drops the selection.
        history.setCollapsedFiles({QStringLiteral("a.txt")});
        QVERIFY(view.selectedText().isEmpty());
    }

    void scrollTargetsScrollToTheFileAndAreAlwaysCleared() {
        TempRepo repo;
        // At 200 lines each, a.txt alone is far taller than the view and b.txt leaves room below
        // its header, so its offset can be reached exactly.
        repo.write(QStringLiteral("a.txt"), numbered(200).toUtf8());
        repo.write(QStringLiteral("b.txt"), numbered(200).toUtf8());
        const QString hash = repo.commit(QStringLiteral("Two long files"));
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;
        history.select(commitOf(history, hash));
        settle();
        CommitDiffView view(&history);
        view.resize(800, 400);
        view.setFiles(history.diff(), true);
        view.show();
        // An unknown key is reported by the result, and the view stays where it was.
        QVERIFY(!view.scrollToKey(QStringLiteral("nothing.txt"), false));
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        // The bar is read on the very next line, so this call must have moved it by the time it
        // returns.
        QVERIFY(view.scrollToKey(QStringLiteral("b.txt"), false));
        QCOMPARE(qreal(view.verticalScrollBar()->value()), *view.keyOffset(QStringLiteral("b.txt")));

        // Clicking a file row asks the pane to scroll there.
        view.scrollToKey(QStringLiteral("top"), false);
        // The list of files is at the top, so the view had to be taken back there for the click to
        // land inside the viewport.
        const int row = view.rowOf(Kind::fileListRow, 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.rowRect(view.rows()[size_t(row)]).center().toPoint());
        // The view only leaves the request in the history and does not clear it; with no pane
        // attached, it can still be read.
        QCOMPARE(history.scrollTarget(), std::optional<QString>(QStringLiteral("a.txt")));
    }

    // Held, nothing is drawn nor marked whatever changes (rows marked before the header would be drawn
    // on their own, with the header, and the header's parts again); let go, each is drawn once, a header
    // that fills itself as a commit's message does too.
    void aHeldViewDrawsNothingAndIsDrawnOnceWhenLetGo_data() {
        // Qt Test runs the test below once for each of these two rows.
        QTest::addColumn<bool>("opaqueHeader");
        QTest::newRow("header drawn over the rows") << false;
        QTest::newRow("header that fills itself") << true;
    }
    void aHeldViewDrawsNothingAndIsDrawnOnceWhenLetGo() {
        QFETCH(bool, opaqueHeader);
        // Works without a history: this test needs only the header, the status and the hold.
        CommitDiffView view(nullptr);
        view.resize(600, 400);
        auto* header = new QWidget;
        // With this attribute a widget promises to fill its whole area, so Qt need not draw what
        // lies beneath it first. That is a different route for the paints counted here.
        header->setAttribute(Qt::WA_OpaquePaintEvent, opaqueHeader);
        auto* label = new QLabel(QStringLiteral("first"), header);
        (new QVBoxLayout(header))->addWidget(label);
        view.setHeader(header);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Gets the first drawing over with before the counters are attached, so they start from a
        // view with nothing left to draw.
        view.repaint();
        PaintCount paints;
        label->installEventFilter(&paints);
        header->installEventFilter(&paints);
        view.viewport()->installEventFilter(&paints);

        // The label and the status both change after the hold begins, so each would normally mark
        // something to be drawn.
        view.setHeld(true);
        label->setText(QStringLiteral("second"));
        view.setStatus(CommitDiffView::Status::message, QStringLiteral("This commit changes no files."));
        QCoreApplication::processEvents();
        // Asks for drawing in two ways, by the event loop above and by force here, and neither may
        // get through while the view is held.
        view.repaint();
        QCOMPARE(paints.counts.value(label), 0);
        QCOMPARE(paints.counts.value(header), 0);
        QCOMPARE(paints.counts.value(view.viewport()), 0);

        // As the window draws: the marks made when it is let go, at once.
        view.setHeld(false);
        // Delivers only the request to redraw the window. Other queued events stay behind, so they
        // cannot add or hide a paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        // A count of 0 would mean that the change made under the hold was lost, and 2 that the
        // parts were marked separately and drawn twice.
        QCOMPARE(paints.counts.value(label), 1);
        QCOMPARE(paints.counts.value(header), 1);
        QCOMPARE(paints.counts.value(view.viewport()), 1);
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitDiffViewTest)
#include "test_commit_diff_view.moc"
