/*
 * Checks where review notes, the draft editor and the block of outdated notes appear among the
 * rows of a diff area, and what the cards and the editor write back to the model. Apart from the
 * test of suggestion blocks, each one builds a repository and a model, and adds notes or a draft.
 * A note has a side, a line number and the line's text; it shows under a line that fits all three
 * and otherwise joins the outdated block. Widgets for notes are placed as the area lays out and
 * paints, so the helpers settle the area before they read from it.
 */
#include "app/model/changes_state.h"
#include "app/model/draft_note.h"
#include "app/model/resolved_notes.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/ui/prominent_button.h"
#include "app/ui/tokens.h"
#include "app/views/common/note_row.h"
#include "app/views/common/send_notes_button.h"
#include "app/views/common/status_pill.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/draft_editor.h"
#include "app/views/review/inline_notes.h"
#include "app/views/review/note_card.h"
#include "app/views/review/note_text_well.h"
#include "kit/review/note_preview.h"
#include "kit/review/review_record.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/review_state_writer.h"
#include "support/whole_text.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Kind = DiffArea::RowKind;
using Side = ReviewNote::Side;

QByteArray numbered(int count, const QHash<int, QByteArray>& replaced = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += replaced.value(i, QByteArray::number(i)) + '\n';
    return text;
}

// Separators are listed as "-", so one comparison covers the grouping of a menu as well as its
// titles and their order.
QStringList titles(const QMenu* menu) {
    QStringList list;
    for (const QAction* action : menu->actions())
        list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// Gives the first action with exactly this title, or null if there is none. The tests trigger the
// result at once, so they must ask for a title the card's present status offers.
QAction* action(const QMenu* menu, const QString& title) {
    for (QAction* each : menu->actions())
        if (each->text() == title) return each;
    return nullptr;
}

} // namespace

// The private helpers build the state and read it back as text or widgets; the slots hold the
// tests. Pointers to cards and editors belong to the area, and after a step that can move or
// rebuild a row they are fetched again.
class DiffAreaNotesTest : public QObject {
    Q_OBJECT

  private:
    // Shared by the tests and handed to each model; as a member it is still there when a test's
    // model is destroyed.
    RecordingWatchers watchers;

    // a.txt of 10 lines with line 3 and line 7 changed: one hunk of
    // 1 2 -3 +THREE 4 5 6 -7 +SEVEN 8 9 10.
    ViewModel changed(TempRepo& repo) {
        repo.commitFile(QStringLiteral("a.txt"), numbered(10));
        repo.write(QStringLiteral("a.txt"), numbered(10, {{3, "THREE"}, {7, "SEVEN"}}));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        return model;
    }

    // Puts a note in the record without going through the editor, so a test can give it any
    // status, or a text that does not match the line. The line number is counted on the given
    // side. The note is returned as added, so its id serves for later operations, but its other
    // fields do not follow later changes.
    static ReviewNote addNote(RepositoryState& model, Side side, qint64 line, const QString& text,
                              const QString& body, ReviewNote::Status status = ReviewNote::Status::open) {
        ReviewNote note = ReviewNote::make(testing::selectedWorktree(model), QStringLiteral("a.txt"), side,
                                           line, text, QString(), body);
        note.status = status;
        // Works on a copy of the record and hands the whole of it back, keeping the notes already
        // there. The new one goes last, so two notes on a line show in the order they were added.
        ReviewRecord record = ReviewState::of(model).record();
        record.notes.append(note);
        ReviewStateWriter::setRecord(ReviewState::of(model), record);
        return note;
    }

    // The default height has room for the small diffs here, so their notes come into view and get
    // widgets. Tests about rows out of view pass a low size instead.
    std::unique_ptr<DiffArea> areaOver(RepositoryState& model, QSize size = {900, 1600}) {
        auto area = std::make_unique<DiffArea>(&model);
        area->resize(size);
        area->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(area.get());
        return area;
    }

    // Lets the area rebuild and place its widgets.
    static void settleArea(DiffArea& area) {
        QCoreApplication::processEvents();
        area.rows();
        area.viewport()->repaint();
        // Placing widgets can post events of its own, such as layout requests, so a second round
        // of events and painting follows the first. With one round, a test could read positions
        // that are about to change.
        QCoreApplication::processEvents();
        area.viewport()->repaint();
    }

    // What shows under the lines, top to bottom: "<line> <bodies…>" for each notes row (the line as
    // its marker and text, "draft" for the editor), and "outdated: <captions>" for the file's block.
    static QStringList placed(DiffArea& area) {
        settleArea(area);
        QStringList out;
        const auto& rows = area.rows();
        for (int i = 0; i < int(rows.size()); ++i) {
            const DiffArea::Row& row = rows[size_t(i)];
            if (row.kind == Kind::notes) {
                // A row out of view may have no widget. The cast of null is null as well, so both
                // that and a widget of the wrong type are reported as "(not placed)" instead of
                // crashing the test.
                auto* notes = qobject_cast<InlineNotes*>(area.noteWidget(i));
                if (!notes) {
                    out.append(QStringLiteral("(not placed)"));
                    continue;
                }
                // The row holds only indexes, for the file, the section, the hunk and the line, so
                // the text is looked up in the model's present diff. The area was settled above so
                // that its rows fit that diff.
                const DiffLine line =
                    ReviewState::of(*area.model())
                        .sections(ChangesState::of(*area.model()).changes()[row.file])[row.section]
                        .diff.hunks[row.hunk]
                        .lines[row.line];
                QStringList parts{DiffLine::marker(line.kind) + line.text};
                for (const NoteCard* card : notes->cards())
                    parts.append(card->note().body);
                if (notes->draftEditor()) parts.append(QStringLiteral("draft"));
                out.append(parts.join(QLatin1Char(' ')));
            } else if (row.kind == Kind::orphanNotes) {
                auto* orphans = qobject_cast<OrphanNotes*>(area.noteWidget(i));
                if (!orphans) {
                    out.append(QStringLiteral("(not placed)"));
                    continue;
                }
                QStringList parts;
                for (const NoteCard* card : orphans->cards())
                    parts.append(OrphanNotes::lineCaption(card->note()) + QStringLiteral(" = ") +
                                 card->note().body);
                out.append(QStringLiteral("outdated: ") + parts.join(QStringLiteral("; ")));
            }
        }
        return out;
    }

    // The draft's editor, wherever it is placed.
    static DraftEditor* draftEditor(DiffArea& area) {
        settleArea(area);
        // Other rows give null or another kind of widget, which the cast turns into null. The
        // result is null too when the draft's row is not placed.
        for (int i = 0; i < int(area.rows().size()); ++i)
            if (auto* notes = qobject_cast<InlineNotes*>(area.noteWidget(i)))
                if (notes->draftEditor()) return notes->draftEditor();
        return nullptr;
    }

    // Starts a draft on the unified line (index into the hunk's lines) of a.txt's unstaged diff.
    static void begin(RepositoryState& model, int line) {
        // Assumes a.txt is the first change and its unstaged diff the first section, as in the
        // repositories built here. The 0 is the hunk, so lines of a later hunk cannot be reached
        // this way.
        ReviewOperations::of(model).beginNote(
            ReviewState::of(model).sections(ChangesState::of(model).changes()[0])[0].diff, 0, line);
    }

    // Null means either no visible card or more than one, so a test that gets a pointer also knows
    // the card is alone. Hidden cards are passed over, which lets a test use null to show that a
    // card has left the view.
    static NoteCard* onlyCard(DiffArea& area) {
        settleArea(area);
        NoteCard* found = nullptr;
        for (int i = 0; i < int(area.rows().size()); ++i)
            if (QWidget* widget = area.noteWidget(i))
                for (NoteCard* card : widget->findChildren<NoteCard*>())
                    if (card->isVisible()) {
                        if (found) return nullptr;
                        found = card;
                    }
        return found;
    }

    // Each row's height as the area lays it out: measured in view, guessed below it.
    static QList<int> rowHeights(DiffArea& area) {
        settleArea(area);
        QList<int> heights;
        for (int i = 0; i < int(area.rows().size()); ++i)
            heights.append(area.rowRect(i).height());
        return heights;
    }

  private Q_SLOTS:
    void anchorsNotesByTextAndSide() {
        TempRepo repo;
        auto model = changed(repo);
        // Two notes with the same side, number and text share one row, and the order of adding
        // decides which is first. The other notes added between them must not separate them.
        addNote(*model, Side::new_, 5, QStringLiteral("5"), QStringLiteral("first on 5"));
        addNote(*model, Side::old, 3, QStringLiteral("3"), QStringLiteral("on removed 3"));
        addNote(*model, Side::new_, 3, QStringLiteral("3"), QStringLiteral("text changed"));
        addNote(*model, Side::old, 7, QStringLiteral("seven"), QStringLiteral("removed, text changed"));
        addNote(*model, Side::new_, 5, QStringLiteral("5"), QStringLiteral("second on 5"));
        // The status has no part in the anchoring: a note already sent still shows under its line.
        addNote(*model, Side::new_, 8, QStringLiteral("8"), QStringLiteral("sent"),
                ReviewNote::Status::requested);
        // Old number 7 is the removed line; a note on the new side never shows under it.
        addNote(*model, Side::new_, 7, QStringLiteral("7"), QStringLiteral("new side 7"));
        const QStringList expected{
            QStringLiteral("-3 on removed 3"),
            QStringLiteral(" 5 first on 5 second on 5"),
            QStringLiteral(" 8 sent"),
            QStringLiteral(
                "outdated: Line 3: 3 = text changed; Line 7 (removed): seven = removed, text changed; "
                "Line 7: 7 = new side 7"),
        };
        auto area = areaOver(*model);
        QCOMPARE(placed(*area), expected);

        // Side by side, a context line's notes show once, under its row.
        area->resize(1400, 1600);
        area->setPreferSplit(true);
        QVERIFY(area->split());
        QCOMPARE(placed(*area), expected);
        settle(*model);
    }

    // In the unified layout the notes of a removed line wait under the added lines that replace it,
    // so a change's two halves stay together; a plain deletion keeps its notes under its line.
    void aRemovedLinesNotesNeverSplitItsChange() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), numbered(10));
        repo.write(QStringLiteral("a.txt"), "1\n2\nTHREE\nTHREE+\n4\n5\n6\n8\n9\n10\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        addNote(*model, Side::old, 3, QStringLiteral("3"), QStringLiteral("on 3"));
        addNote(*model, Side::new_, 3, QStringLiteral("THREE"), QStringLiteral("on THREE"));
        addNote(*model, Side::old, 7, QStringLiteral("7"), QStringLiteral("on 7"));
        auto area = areaOver(*model);
        settleArea(*area);
        QStringList shown;
        for (const DiffArea::Row& row : area->rows()) {
            // File and hunk headers have no line of their own to look up, so just the two kinds
            // whose order is tested go on.
            if (row.kind != Kind::line && row.kind != Kind::notes) continue;
            // For a notes row the indexes name the line its notes belong to, which need not be the
            // row right above it. That is how "notes of -3" can be listed after +THREE+.
            const DiffLine line = ReviewState::of(*model)
                                      .sections(ChangesState::of(*model).changes()[row.file])[row.section]
                                      .diff.hunks[row.hunk]
                                      .lines[row.line];
            shown.append((row.kind == Kind::notes ? QStringLiteral("notes of ") : QString()) +
                         DiffLine::marker(line.kind) + line.text);
        }
        // The note on THREE comes directly under its line, inside the change, while the one on -3
        // waits until the last added line. The note on -7 has no added line to wait for and
        // follows it at once.
        QCOMPARE(shown, (QStringList{" 1", " 2", "-3", "+THREE", "notes of +THREE", "+THREE+", "notes of -3",
                                     " 4", " 5", " 6", "-7", "notes of -7", " 8", " 9", " 10"}));
        settle(*model);
    }

    void notesFollowTheirLinesAcrossChanges() {
        TempRepo repo;
        auto model = changed(repo);
        addNote(*model, Side::new_, 5, QStringLiteral("5"), QStringLiteral("context"));
        auto area = areaOver(*model);
        QCOMPARE(placed(*area), QStringList{QStringLiteral(" 5 context")});

        // Line 5 keeps its text but moves to number 6: the note no longer matches any line.
        repo.write(QStringLiteral("a.txt"), "0\n" + numbered(10, {{3, "THREE"}, {7, "SEVEN"}}));
        run(model.refresh());
        QCOMPARE(placed(*area), QStringList{QStringLiteral("outdated: Line 5: 5 = context")});

        // Back in place and the note shows under its line again.
        repo.write(QStringLiteral("a.txt"), numbered(10, {{3, "THREE"}, {7, "SEVEN"}}));
        run(model.refresh());
        QCOMPARE(placed(*area), QStringList{QStringLiteral(" 5 context")});
        settle(*model);
    }

    // A change of the record guesses again only the notes rows it touched, and a resize none; every
    // row still has the height, and every notes row in view the cards, that an area built afresh over
    // the same record gives it. Most of these changes are followed in the rows, not built again.
    void keptGuessesMatchAFreshBuild() {
        TempRepo repo;
        auto model = changed(repo);
        QList<ReviewNote> notes;
        for (const int number : {1, 2, 4, 5, 6, 8, 9, 10})
            notes.append(
                addNote(*model, Side::new_, number, QString::number(number), QStringLiteral("one line")));
        // Low, so that the rows of the last lines are only guessed.
        const QSize size(900, 160);
        auto area = areaOver(*model, size);
        auto matchesAFreshArea = [&] {
            // Built anew on each call and at the area's present size, so it has nothing kept from
            // earlier steps and still compares fairly after the resize.
            auto fresh = areaOver(*model, area->size());
            // Heights are read before the widgets are listed, in the same order for both areas, so
            // the two have been settled equally often when they are compared.
            const QList<int> kept = rowHeights(*area);
            const QList<int> afresh = rowHeights(*fresh);
            // QVERIFY would report just that the answer was false, so both lists are printed to
            // show which row differs.
            if (kept != afresh) qWarning() << "kept" << kept << "afresh" << afresh;
            const QStringList shown = placed(*area);
            const QStringList shownAfresh = placed(*fresh);
            if (shown != shownAfresh) qWarning() << "shown" << shown << "afresh" << shownAfresh;
            return kept == afresh && shown == shownAfresh;
        };
        // The two must agree before anything changes, or a later difference could not be blamed on
        // the step before it.
        QVERIFY(matchesAFreshArea());

        ReviewOperations::of(*model).editNote(notes[6].id, QStringLiteral("now\nfive\nlines\nof\nbody"));
        QVERIFY(matchesAFreshArea());
        // Index 10 of the hunk's lines is line 9: a draft there, then a second note.
        begin(*model, 10);
        QVERIFY(matchesAFreshArea());
        // The draft is there because begin() has just made it. Its body is set through the state
        // instead of being typed, so the editor does not have to be in view.
        DraftNote draft = *ReviewState::of(*model).draftNote();
        draft.body = QStringLiteral("added\nbelow");
        ReviewState::of(*model).setDraftNote(draft);
        ReviewOperations::of(*model).saveDraftNote();
        QVERIFY(matchesAFreshArea());
        ReviewOperations::of(*model).deleteNotes({notes[7]});
        QVERIFY(matchesAFreshArea());
        ReviewOperations::of(*model).resolveNotes({notes[0]});
        QVERIFY(matchesAFreshArea());
        ReviewOperations::of(*model).undoResolve();
        QVERIFY(matchesAFreshArea());
        // Changes the card's pill and buttons but not its body, and so tests a change that leaves
        // the rows themselves in place.
        ReviewOperations::of(*model).setNoteStatus(notes[1].id, ReviewNote::Status::requested);
        QVERIFY(matchesAFreshArea());
        // Line 8 changes: its note no longer matches it, and joins the outdated block.
        repo.write(QStringLiteral("a.txt"), numbered(10, {{3, "THREE"}, {7, "SEVEN"}, {8, "EIGHT"}}));
        run(model.refresh());
        QVERIFY(matchesAFreshArea());
        // Only the width changes, from 900 to 600, which can wrap text differently; the height
        // stays low so that the last rows are still out of view.
        area->resize(600, size.height());
        QVERIFY(matchesAFreshArea());
        settle(*model);
    }

    // The opening fence must start a line of its own. A newline is put before it just when the
    // body is not empty and does not already end in one, so "two words" gains one and "words\n"
    // does not. The block ends in a newline, so a second block can follow directly.
    void suggestionBlocks_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty body") << ""
                                    << "```suggestion\nx = 1\n```\n";
        QTest::newRow("no final newline") << "two words"
                                          << "two words\n```suggestion\nx = 1\n```\n";
        QTest::newRow("final newline") << "words\n"
                                       << "words\n```suggestion\nx = 1\n```\n";
        QTest::newRow("a second block follows directly")
            << "```suggestion\nx = 1\n```\n"
            << "```suggestion\nx = 1\n```\n```suggestion\nx = 1\n```\n";
    }
    void suggestionBlocks() {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        // The result is the whole new body, the old text included, and not just the block to add.
        QCOMPARE(DraftEditor::suggestionBlock(QStringLiteral("x = 1"), body), expected);
    }

    void draftEditorWritesTheModelsDraft() {
        TempRepo repo;
        auto model = changed(repo);
        auto area = areaOver(*model);
        // Unified lines: 0 "1", 1 "2", 2 -"3", 3 +"THREE", 4 "4" …
        begin(*model, 2);
        DraftEditor* editor = draftEditor(*area);
        QVERIFY(editor);
        QCOMPARE(placed(*area), QStringList{QStringLiteral("-3 draft")});
        QVERIFY(editor->suggestButton()->isHidden()); // a removed line has nothing to suggest
        // The focus comes with the window's events, so it is waited for. The keys below are sent
        // to this field and should reach it as a user's would.
        QTRY_VERIFY(editor->editor()->editor()->hasFocus());
        QCOMPARE(editor->addButton()->accessibleName(), QStringLiteral("Add note"));

        // Starting on another line moves the editor there with an empty body.
        QTest::keyClicks(editor->editor()->editor(), QStringLiteral("lost"));
        // The draft in the model follows the typing itself, with no save step, so the text is
        // already there to be lost when the draft moves.
        QCOMPARE(ReviewState::of(*model).draftNote()->body, QStringLiteral("lost"));
        begin(*model, 3);
        // The draft now belongs to another row, so the old pointer is not used any further.
        editor = draftEditor(*area);
        QVERIFY(editor);
        QCOMPARE(placed(*area), QStringList{QStringLiteral("+THREE draft")});
        QCOMPARE(editor->editor()->text(), QString());
        QVERIFY(!editor->suggestButton()->isHidden());
        QTRY_VERIFY(editor->editor()->editor()->hasFocus());

        QTest::keyClicks(editor->editor()->editor(), QStringLiteral("Use"));
        QTest::mouseClick(editor->suggestButton(), Qt::LeftButton);
        // The typed "Use" has no newline at its end, so one is added before the fence. The block
        // is filled with the text of the line the draft is on, THREE.
        QCOMPARE(ReviewState::of(*model).draftNote()->body,
                 QStringLiteral("Use\n```suggestion\nTHREE\n```\n"));
        QCOMPARE(editor->editor()->text(), ReviewState::of(*model).draftNote()->body);
        // Typing goes on in place; the editor is the same widget.
        QTest::keyClicks(editor->editor()->editor(), QStringLiteral("!"));
        // The character lands after the closing fence, so putting the suggestion in has to leave
        // the cursor at the end of the text.
        QCOMPARE(ReviewState::of(*model).draftNote()->body,
                 QStringLiteral("Use\n```suggestion\nTHREE\n```\n!"));
        // Comparing the pointers shows that the model's changes did not rebuild the editor, which
        // would have cost the user the cursor and the focus.
        QCOMPARE(draftEditor(*area), editor);
        settle(*model);
    }

    // The blank-line row checks that nothing is trimmed on saving. The last row is the one case
    // where adding ends the draft without making a note.
    void addingSavesTheBodyAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how"); // click, ctrl, ctrl+shift
        QTest::addColumn<bool>("saved");
        QTest::newRow("blank lines kept") << "\n\nfix this\n\n"
                                          << "click" << true;
        QTest::newRow("the table's chord") << "x"
                                           << "ctrl" << true;
        QTest::newRow("the Command chord") << "x"
                                           << "ctrl+shift" << true;
        QTest::newRow("white space only") << "  \n \t\n"
                                          << "click" << false;
    }
    void addingSavesTheBodyAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, saved);
        TempRepo repo;
        auto model = changed(repo);
        auto area = areaOver(*model);
        begin(*model, 4);
        DraftEditor* editor = draftEditor(*area);
        QVERIFY(editor);
        // Set in one step instead of typed, since the text has newlines and tabs that would act as
        // keys.
        editor->editor()->editor()->setPlainText(typed);
        // Checked before anything is saved, so a body that is changed later can be blamed on the
        // save and not on the editor.
        QCOMPARE(ReviewState::of(*model).draftNote()->body, typed);
        if (how == QLatin1String("click"))
            QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        else
            QTest::keyClick(editor->editor()->editor(), Qt::Key_Return,
                            how == QLatin1String("ctrl") ? Qt::ControlModifier
                                                         : Qt::ControlModifier | Qt::ShiftModifier);
        // Holds for the white-space row too: the draft is dropped there instead of staying open.
        QVERIFY(!ReviewState::of(*model).draftNote());
        const QList<ReviewNote> notes = ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt"));
        QCOMPARE(notes.size(), saved ? 1 : 0);
        if (saved) {
            QCOMPARE(notes[0].body, typed);
            QCOMPARE(notes[0].lineText, QStringLiteral("4"));
            QCOMPARE(notes[0].line, 4);
            // The card takes the editor's place.
            QCOMPARE(placed(*area), QStringList{QStringLiteral(" 4 ") + typed});
        } else {
            QCOMPARE(placed(*area), QStringList());
        }
        settle(*model);
    }

    void escapeDiscardsTheDraft() {
        TempRepo repo;
        auto model = changed(repo);
        auto area = areaOver(*model);
        begin(*model, 0);
        DraftEditor* editor = draftEditor(*area);
        QVERIFY(editor);
        QTest::keyClicks(editor->editor()->editor(), QStringLiteral("never mind"));
        QTest::keyClick(editor->editor()->editor(), Qt::Key_Escape);
        QVERIFY(!ReviewState::of(*model).draftNote());
        QVERIFY(ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt")).isEmpty());
        // The notes row existed just for the draft, so it has to go with it.
        QCOMPARE(placed(*area), QStringList());
        // Edits through an editor whose draft is gone change nothing.
        DraftEditor stale(model.get());
        // Both ways of changing the body are tried, the suggestion and the text itself. The second
        // check for a draft shows that neither of them starts a new one.
        stale.suggestChange();
        stale.editor()->setText(QStringLiteral("typed late"));
        QVERIFY(!ReviewState::of(*model).draftNote());
        settle(*model);
    }

    // In a column too narrow for the card's whole header, the age gives way and the card moves in
    // from the code's indent; the pill and the actions keep their words whole.
    void aNarrowCardKeepsItsActionsWhole() {
        TempRepo repo;
        auto model = changed(repo);
        // Made by hand because addNote leaves the creation time at the present. Twenty days back
        // gives the header an age to show, and the sent status gives it a pill and a primary
        // button, so there is plenty to fit in.
        ReviewNote note =
            ReviewNote::make(testing::selectedWorktree(*model), QStringLiteral("a.txt"), Side::new_, 5,
                             QStringLiteral("5"), QString(), QStringLiteral("check it"));
        note.status = ReviewNote::Status::requested;
        note.createdAt = note.createdAt.addDays(-20);
        ReviewRecord record = ReviewState::of(*model).record();
        record.notes.append(note);
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        // From ample room down to a very narrow column, with a new area for each width so that no
        // layout is carried over.
        for (const int width : {900, 360, 300}) {
            auto area = areaOver(*model, {width, 900});
            NoteCard* card = onlyCard(*area);
            QVERIFY(card);
            settleArea(*area);
            // An empty list means that nothing was found cut. The reasons go into the failure
            // message with the width, as the loop would otherwise hide which size failed.
            const QStringList cut =
                cutReasons({card->pill(), card->primaryButton(), card->menuButton()}, *area);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 wide: ").arg(width) + cut.join(u"; ")));
            for (const bool dark : {false, true}) {
                Tokens::forceAppearance(area.get(), dark);
                QVERIFY(saveGrab(*area, QStringLiteral("note-card-%1-%2.png")
                                            .arg(width)
                                            .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
    }

    // An empty "afterPrimary" means the primary button is not pressed in that row. "gone" means
    // the press takes the note off the file, and any other value is the raw status expected after
    // it.
    void cardActionsFollowTheStatus_data() {
        QTest::addColumn<ReviewNote::Status>("status");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("primary"); // "send" for the send button
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QString>("afterPrimary"); // the status after it, or "gone"
        const QStringList withOpen{"Edit", "Resolve", "Mark as Open", "-", "Delete"};
        QTest::newRow("open") << ReviewNote::Status::open << "Open"
                              << "send" << QStringList{"Edit", "Resolve", "-", "Delete"} << "";
        QTest::newRow("requested") << ReviewNote::Status::requested << "Sent to agent"
                                   << "Check the fix" << withOpen << "verifying";
        QTest::newRow("verifying") << ReviewNote::Status::verifying << "Checking fix"
                                   << "Resolve" << withOpen << "gone";
    }
    void cardActionsFollowTheStatus() {
        QFETCH(ReviewNote::Status, status);
        QFETCH(QString, pill);
        QFETCH(QString, primary);
        QFETCH(QStringList, menu);
        QFETCH(QString, afterPrimary);
        TempRepo repo;
        auto model = changed(repo);
        const ReviewNote note =
            addNote(*model, Side::new_, 5, QStringLiteral("5"), QStringLiteral("**fix** it"), status);
        auto area = areaOver(*model);
        NoteCard* card = onlyCard(*area);
        QVERIFY(card);
        QCOMPARE(StatusPill::text(card->pill()->status()), pill);
        // The body is read as Markdown, so the asterisks have to arrive in the label as bold
        // markup.
        QVERIFY(card->bodyLabel()->text().contains(QStringLiteral("<b>fix</b> it")));
        QCOMPARE(titles(card->actionsMenu()), menu);
        QCOMPARE(card->menuButton()->accessibleName(), QStringLiteral("Note actions"));
        // An open note is offered to the agent through its own send button, which takes the place
        // of the plain primary one. The test looks at it but does not press it.
        if (primary == QLatin1String("send")) {
            QVERIFY(card->sendButton()->isVisible());
            QVERIFY(card->primaryButton()->isHidden());
            QCOMPARE(card->sendButton()->sendButton()->text(), QStringLiteral("Send note to agent"));
            QCOMPARE(card->sendButton()->notes().size(), 1);
        } else {
            QVERIFY(card->sendButton()->isHidden());
            QCOMPARE(card->primaryButton()->text(), primary);
            QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
            const QList<ReviewNote> notes = ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt"));
            if (afterPrimary == QLatin1String("gone")) {
                QVERIFY(notes.isEmpty());
                // Resolving removes the note from the file's list, so the kept copy is what an
                // undo has to work from.
                QVERIFY(ReviewState::of(*model).lastResolved()); // resolving can be undone
            } else {
                QCOMPARE(notes.size(), 1);
                QCOMPARE(ReviewNote::rawValue(notes[0].status), afterPrimary);
                // The card follows: its pill and menu change with the status.
                card = onlyCard(*area);
                // The pointer was fetched again after the status changed, since the notes may have
                // been laid out anew.
                QVERIFY(card);
                QCOMPARE(StatusPill::text(card->pill()->status()), QStringLiteral("Checking fix"));
                QCOMPARE(card->primaryButton()->text(), QStringLiteral("Resolve"));
            }
        }
        // Of the three data rows only "requested" gets here: the open one fails the first
        // condition and the verifying one has lost its note. By now its status is verifying, whose
        // menu also has "Mark as Open".
        if (status != ReviewNote::Status::open && afterPrimary != QLatin1String("gone")) {
            action(card->actionsMenu(), QStringLiteral("Mark as Open"))->trigger();
            QCOMPARE(ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt"))[0].status,
                     ReviewNote::Status::open);
        }
        Q_UNUSED(note);
        settle(*model);
    }

    void menuEditsResolvesAndDeletes() {
        TempRepo repo;
        auto model = changed(repo);
        addNote(*model, Side::new_, 5, QStringLiteral("5"), QStringLiteral("before"));
        auto area = areaOver(*model);
        NoteCard* card = onlyCard(*area);
        QVERIFY(card);

        // Cancel leaves the body; the next Edit starts from the saved body again.
        action(card->actionsMenu(), QStringLiteral("Edit"))->trigger();
        QVERIFY(card->isEditing());
        // The field starts from the saved body, in the form it was written and not as the label
        // shows it.
        QCOMPARE(card->editor()->text(), QStringLiteral("before"));
        card->editor()->editor()->setPlainText(QStringLiteral("dropped"));
        card->cancelEditing();
        // Read from the record, because the card could show the old text while the model had
        // already taken the dropped one.
        QCOMPARE(ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt"))[0].body,
                 QStringLiteral("before"));
        action(card->actionsMenu(), QStringLiteral("Edit"))->trigger();
        QCOMPARE(card->editor()->text(), QStringLiteral("before"));

        // Save takes the text as it stands, blank or not, and the card stays the same widget.
        card->editor()->editor()->setPlainText(QStringLiteral(" after "));
        // The same chord that adds a draft saves an edit here. The body keeps its outer spaces, as
        // a trimmed one would fail the comparison below.
        QTest::keyClick(card->editor()->editor(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!card->isEditing());
        QCOMPARE(ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt"))[0].body,
                 QStringLiteral(" after "));
        // An edit updates the card where it is. Building a new one would leave the pointer held
        // here out of date.
        QCOMPARE(onlyCard(*area), card);
        QVERIFY(card->bodyLabel()->text().contains(QStringLiteral(" after ")));

        action(card->actionsMenu(), QStringLiteral("Resolve"))->trigger();
        QVERIFY(ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt")).isEmpty());
        QCOMPARE(placed(*area), QStringList());

        addNote(*model, Side::new_, 5, QStringLiteral("5"), QStringLiteral("to delete"));
        // The earlier card went with its resolved note, so the new note's card has to be looked up
        // before its menu is used.
        card = onlyCard(*area);
        QVERIFY(card);
        action(card->actionsMenu(), QStringLiteral("Delete"))->trigger();
        QVERIFY(ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt")).isEmpty());
        settle(*model);
    }

    // A note being edited keeps its edit while its row is scrolled out of view and back.
    void anEditOutlivesScrollingAway() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), numbered(80));
        // Changes near both ends give two hunks, so there is more than a 260-pixel area can show
        // and the note's row can be scrolled right out of view.
        repo.write(QStringLiteral("a.txt"), numbered(80, {{3, "THREE"}, {78, "LAST"}}));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        addNote(*model, Side::new_, 3, QStringLiteral("THREE"), QStringLiteral("before"));
        auto area = areaOver(*model, {900, 260});
        NoteCard* card = onlyCard(*area);
        QVERIFY(card);
        action(card->actionsMenu(), QStringLiteral("Edit"))->trigger();
        // The text is left unsaved, so it exists nowhere but in the card's editor, and it would be
        // lost if the card were simply thrown away.
        card->editor()->editor()->setPlainText(QStringLiteral("half written"));
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        settleArea(*area);
        // Makes sure the card really left the view; without this the test could pass with the row
        // on screen all along.
        QVERIFY(!onlyCard(*area));
        area->verticalScrollBar()->setValue(0);
        // Whether it is the same widget is not asked, just that it is still editing and has the
        // same text.
        card = onlyCard(*area);
        QVERIFY(card);
        QVERIFY(card->isEditing());
        QCOMPARE(card->editor()->text(), QStringLiteral("half written"));
        settle(*model);
    }

    void bodiesAreNeverMarkup() {
        TempRepo repo;
        auto model = changed(repo);
        addNote(*model, Side::new_, 5, QStringLiteral("5"), QStringLiteral("<img src=x> & <b>bold</b>"));
        auto area = areaOver(*model);
        NoteCard* card = onlyCard(*area);
        QVERIFY(card);
        // Tags and the ampersand in a body come out as entities, so the label shows them as typed.
        // Bold still works when written as Markdown, as the test of the card's actions shows.
        QVERIFY(card->bodyLabel()->text().contains(
            QStringLiteral("&lt;img src=x&gt; &amp; &lt;b&gt;bold&lt;/b&gt;")));
        settle(*model);
    }

    // A note of megabytes shows its start, like a screen reader reads it, and opens whole on demand; a
    // note of ordinary length shows all of itself and offers nothing more.
    void aLongNoteShowsItsStartAndOpensWhole() {
        TempRepo repo;
        auto model = changed(repo);
        // The sentence and its newline are 54 characters, so the body comes to 1,080,000.
        const QString body =
            QStringLiteral("Please explain why this value is computed twice here.\n").repeated(20000);
        addNote(*model, Side::new_, 5, QStringLiteral("5"), body);
        addNote(*model, Side::new_, 2, QStringLiteral("two"), QStringLiteral("Short."));
        auto area = areaOver(*model);
        settleArea(*area);
        NoteCard* longCard = nullptr;
        NoteCard* shortCard = nullptr;
        for (int i = 0; i < int(area->rows().size()); ++i)
            if (QWidget* widget = area->noteWidget(i))
                for (NoteCard* card : widget->findChildren<NoteCard*>())
                    (card->note().body == body ? longCard : shortCard) = card;
        QVERIFY(longCard && shortCard);
        // The label holds markup as well as the text it keeps, so it is given a multiple of the
        // character limit and not the limit itself.
        QVERIFY(longCard->bodyLabel()->text().size() < 20 * NotePreview::characterLimit);
        QVERIFY(longCard->bodyLabel()->text().contains(QStringLiteral("…")));
        QVERIFY(longCard->wholeNoteButton()->isVisible());
        QVERIFY(!shortCard->wholeNoteButton()->isVisible());
        // The one character over the limit leaves room for the ellipsis that marks the cut.
        QVERIFY(NoteRow::bodyText(body).size() <= NotePreview::characterLimit + 1);
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(area.get(), dark);
            settleArea(*area);
            QVERIFY(saveGrab(*longCard, dark ? QStringLiteral("long-note-dark.png")
                                             : QStringLiteral("long-note-light.png")));
        }

        longCard->wholeNoteButton()->click();
        // The dialog is looked for after the click has returned, so it has to open without holding
        // the caller up. It is found by its object name among the card's children.
        auto* whole = longCard->findChild<QDialog*>(QStringLiteral("wholeNote"));
        QVERIFY(whole && whole->isVisible());
        auto* text = whole->findChild<QPlainTextEdit*>();
        QVERIFY(text && text->isReadOnly());
        // The dialog must give the text back unchanged to the last newline, with neither the cut
        // nor the markup of the card.
        QCOMPARE(text->toPlainText(), body);
        whole->close();
        settle(*model);
    }

    void pictures() {
        TempRepo repo;
        auto model = changed(repo);
        addNote(*model, Side::new_, 5, QStringLiteral("5"),
                QStringLiteral("Rename this to `count` — it is *not* an index."));
        addNote(*model, Side::new_, 5, QStringLiteral("5"),
                QStringLiteral("Also see [the guide](https://example.com)."), ReviewNote::Status::requested);
        addNote(*model, Side::old, 7, QStringLiteral("  seven"),
                QStringLiteral("This check went away; was that meant?"));
        addNote(*model, Side::new_, 2, QStringLiteral("two"), QStringLiteral("Fixed?"),
                ReviewNote::Status::verifying);
        begin(*model, 3);
        // The draft lives in the model, so each new area finds it and builds its own editor,
        // though it was started just once, before the loop.
        for (const bool dark : {false, true}) {
            auto area = areaOver(*model, {900, 1100});
            Tokens::forceAppearance(area.get(), dark);
            DraftEditor* editor = draftEditor(*area);
            QVERIFY(editor);
            editor->editor()->setText(QStringLiteral("Should this be a constant?"));
            settleArea(*area);
            // Allows some time for updates that do not come in the first round of events, then
            // settles again so that the grab shows the finished layout.
            QTest::qWait(50);
            settleArea(*area);
            QVERIFY(saveGrab(*area, dark ? QStringLiteral("diff-notes-dark.png")
                                         : QStringLiteral("diff-notes-light.png")));
        }
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(DiffAreaNotesTest)
#include "test_diff_area_notes.moc"
