/*
 * Checks the sections of the sidebar's list: which files, notes, discards and commits each one
 * shows, its count and its actions. State comes in through git followed by start() or reload(),
 * through ReviewOperations, or as a whole record written with ReviewStateWriter. shown() then
 * gives the list as plain strings, with "# " before a header and its count after it. Deleting
 * notes and forgetting discards first open a confirmation, which answer() accepts or cancels.
 */
#include "sidebar_fixture.h"
#include "support/model_reads.h"
#include "support/review_state_writer.h"

#include "app/model/draft_note.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/round_view.h"
#include "app/ui/tokens.h"
#include "app/views/common/send_notes_button.h"
#include "app/views/sidebar/commit_box.h"
#include "kit/git/diff_scope.h"
#include "kit/review/note_groups.h"
#include "kit/review/notes_markdown.h"
#include "support/accessible_rows.h"
#include "support/warning_symbol.h"
#include "support/widgets_test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Ends the sidebar's open confirmation with its destructive button, or cancels it.
void answer(Sidebar& sidebar, bool confirm) {
    // Null when no question is open, so the action under test must have asked before this is
    // called.
    QMessageBox* box = sidebar.confirmation();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), box->text());
    QCOMPARE(box->iconPixmap().toImage(), warningSymbolOf(*box));
    if (confirm) {
        // The button is found by its role, so its wording does not matter here.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
    } else {
        box->button(QMessageBox::Cancel)->click();
    }
    // The sidebar may let go of the box only after the click has returned. Waiting here lets the
    // caller check the outcome, or ask again, straight away.
    QTRY_VERIFY(!sidebar.confirmation());
}

} // namespace

class SidebarSectionsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // An unresolved note is open while its file is among the changes shown and outdated when it is
    // not. The slot takes the same notes through a change, a commit and a commit view.
    void notesFollowTheirFiles() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        f.start();
        const ReviewNote onA = f.addNote(QStringLiteral("a.txt"), QStringLiteral("On a"));
        f.addNote(QStringLiteral("a.txt"), QStringLiteral("Sent"), ReviewNote::Status::requested);
        f.addNote(QStringLiteral("a.txt"), QStringLiteral("Done"), ReviewNote::Status::resolved);
        f.addNote(QStringLiteral("b.txt"), QStringLiteral("On b"));
        // Of the four notes, On a and Sent are open, as a.txt is changed; On b is outdated, as
        // b.txt is not among the changes; Done is resolved and appears nowhere. The outdated
        // section starts collapsed, so it shows its count but no row.
        QCOMPARE(f.shown(), (QStringList{QStringLiteral("# To review 1"), QStringLiteral("a.txt"),
                                         QStringLiteral("# Open notes 2"), QStringLiteral("note On a"),
                                         QStringLiteral("note Sent"), QStringLiteral("# Outdated 1")}));
        const SectionHeader* outdated = f.sidebar->list()->header(QStringLiteral("Outdated"));
        QCOMPARE(outdated->accessibleValue(), QStringLiteral("Collapsed"));
        QCOMPARE(SidebarFixture::titles(std::unique_ptr<QMenu>(outdated->menu(nullptr)).get()),
                 (QStringList{QStringLiteral("Resolve All"), QStringLiteral("Delete All\u2026")}));
        QCOMPARE(outdated->menuLabel(), QStringLiteral("Outdated actions"));

        // The title or its chevron flips the section.
        SidebarList* list = f.sidebar->list();
        // An item's index counts within its own kind, so the kind is checked before headers() is
        // indexed with it. With no such title a default item is returned.
        const auto headerItem = [list](const QString& title) {
            for (const SidebarList::Item& item : list->items())
                if (item.kind == SidebarList::Kind::header && list->headers()[item.index].title == title)
                    return item;
            return SidebarList::Item{};
        };
        // Measured once for both clicks: the rows that opening adds come below the header and do
        // not move it.
        const QRectF disclosure =
            outdated->disclosureRect(list->itemRect(headerItem(QStringLiteral("Outdated"))));
        // Two pixels inside the right edge, and further down two inside the left one, so both ends
        // of the area are shown to react.
        list->clickAt(disclosure.topRight() + QPointF(-2, disclosure.height() / 2));
        QVERIFY(f.sidebar->showsOutdated());
        // The header is fetched again, as opening the section may have replaced the one that
        // outdated points to.
        QCOMPARE(list->header(QStringLiteral("Outdated"))->accessibleValue(), QStringLiteral("Expanded"));
        QCOMPARE(f.shown().last(), QStringLiteral("note On b"));
        list->clickAt(disclosure.topLeft() + QPointF(2, disclosure.height() / 2));
        QVERIFY(!f.sidebar->showsOutdated());

        // A plain title does nothing.
        const QRectF open = list->itemRect(headerItem(QStringLiteral("Open notes")));
        // A null rectangle means that there is nothing to click: this section cannot be collapsed.
        QVERIFY(list->header(QStringLiteral("Open notes"))->disclosureRect(open).isNull());
        list->clickAt(open.topLeft() + QPointF(8, open.height() - 6));
        // The same six lines as at the start, with the outdated note hidden again.
        QCOMPARE(f.shown().size(), 6);

        // Copy as Markdown takes the open notes only, sent ones too.
        const QList<SectionAction> openActions = list->header(QStringLiteral("Open notes"))->actions;
        QCOMPARE(openActions.size(), 2);
        QCOMPARE(openActions[1].title, QStringLiteral("Copy as Markdown"));
        openActions[1].run();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 NotesMarkdown::markdown(ReviewState::of(*f.model).noteGroups().open));
        // The comparison above takes its expected text from the same group of notes, so these two
        // lines check what is in that group: the sent note is, the outdated one is not.
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("Sent")));
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QStringLiteral("On b")));

        // Once its file is committed, a note is outdated.
        f.repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-am"),
                    QStringLiteral("Done")});
        f.reload();
        // a.txt has left the changes, so its two notes join On b and make 3. The section is still
        // collapsed and lists none of them.
        QCOMPARE(f.shown(),
                 (QStringList{QStringLiteral("No uncommitted changes."), QStringLiteral("# Outdated 3")}));
        Q_UNUSED(onA);

        // With a commit view shown every unresolved note is open.
        ReviewOperations::of(*f.model).setRoundView(
            RoundView::sinceCommit(CommitSummary{f.repo.head().left(7), QStringLiteral("s"), {}}));
        // On a, Sent and On b all count as open now, even though b.txt never existed, and the
        // outdated section is gone.
        QCOMPARE(f.sidebar->list()->header(QStringLiteral("Open notes"))->count, 3);
        QVERIFY(!f.sidebar->list()->header(QStringLiteral("Outdated")));
        ReviewOperations::of(*f.model).setRoundView(RoundView::all());
        settle(*f.model);
    }

    // A note added, edited, sent, deleted or resolved is followed in the counts and groups the list
    // keeps, and the list then shows what a sidebar built afresh shows: the sections and their counts,
    // the notes in record order, and each file's count of open notes.
    void followedNotesMatchAFreshSidebar() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.commitFile(QStringLiteral("c.txt"), "c\n");
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        f.repo.write(QStringLiteral("c.txt"), "d\n");
        f.start();
        // Opened so that the outdated notes themselves are compared, not only their number.
        f.sidebar->setShowsOutdated(true);
        const ReviewNote first = f.addNote(QStringLiteral("a.txt"), QStringLiteral("First"));
        f.addNote(QStringLiteral("b.txt"), QStringLiteral("Outdated"));
        f.addNote(QStringLiteral("c.txt"), QStringLiteral("Sent"), ReviewNote::Status::requested);
        SidebarList* list = f.sidebar->list();
        // The second sidebar reads the same model but has no earlier counts or groups to update.
        // It gets the same size, because the accessible rows depend on what is near view, and the
        // same open section, because each sidebar keeps that for itself.
        auto matchesAFreshSidebar = [&] {
            Sidebar fresh(f.model.get());
            fresh.resize(f.sidebar->size());
            fresh.show();
            fresh.setShowsOutdated(true);
            // The accessible names are added for the count of open notes in each file's row, such
            // as "1 open note".
            const QStringList shown = f.shown() + accessibleNames(list, QAccessible::ListItem);
            const QStringList afresh =
                SidebarFixture::shownBy(fresh) + accessibleNames(fresh.list(), QAccessible::ListItem);
            // Printed here, as a failing QVERIFY would only report that the result was false.
            if (shown != afresh) qWarning() << "shown" << shown << "afresh" << afresh;
            return shown == afresh;
        };
        QVERIFY(matchesAFreshSidebar());
        ReviewOperations& operations = ReviewOperations::of(*f.model);
        // Goes through the draft, which has to be set before saveDraftNote() can turn it into a
        // note.
        auto add = [&](const QString& path, const QString& body) {
            ReviewState::of(*f.model).setDraftNote(
                DraftNote{path, ReviewNote::Side::new_, 1, QStringLiteral("line"), QString(), body});
            operations.saveDraftNote();
        };
        // Reads the record at the time of the call, so the note has its present status and text.
        // It returns the first match, so each body looked up must be used once only; with no match
        // the note is a default one.
        auto noteWith = [&](const QString& body) {
            for (const ReviewNote& note : ReviewState::of(*f.model).record().notes)
                if (note.body == body) return note;
            return ReviewNote();
        };

        add(QStringLiteral("c.txt"), QStringLiteral("Second on c"));
        QVERIFY(matchesAFreshSidebar());
        add(QStringLiteral("b.txt"), QStringLiteral("Second outdated"));
        QVERIFY(matchesAFreshSidebar());
        operations.editNote(first.id, QStringLiteral("First, edited"));
        QVERIFY(matchesAFreshSidebar());
        // The note goes from requested back to open, so it stays in its section while its state
        // changes.
        operations.setNoteStatus(noteWith(QStringLiteral("Sent")).id, ReviewNote::Status::open);
        QVERIFY(matchesAFreshSidebar());
        operations.deleteNotes({noteWith(QStringLiteral("Outdated"))});
        QVERIFY(matchesAFreshSidebar());
        operations.resolveNotes({noteWith(QStringLiteral("First, edited"))});
        QVERIFY(matchesAFreshSidebar());
        // The first three lines are the To review header, a.txt and c.txt. First, edited is
        // resolved and Outdated deleted, which leaves two open notes in the order they were
        // recorded and one outdated.
        QCOMPARE(f.shown().mid(3),
                 (QStringList{QStringLiteral("# Open notes 2"), QStringLiteral("note Sent"),
                              QStringLiteral("note Second on c"), QStringLiteral("# Outdated 1"),
                              QStringLiteral("note Second outdated")}));
        // Brings back First, edited, so a note returning to its old place among the others is
        // covered too.
        operations.undoResolve();
        QVERIFY(matchesAFreshSidebar());
        // Two changes before the list is laid out again: gathered afresh.
        add(QStringLiteral("a.txt"), QStringLiteral("Third"));
        // There is no comparison between these two calls, as it would read the list and split the
        // pair into two single changes.
        operations.deleteNotes({noteWith(QStringLiteral("Sent"))});
        QVERIFY(matchesAFreshSidebar());
        settle(*f.model);
    }

    // The button over the open notes spans its row at any width the column takes after the list
    // was built, as when the review opens beside a column still growing.
    void theSendButtonFollowsTheColumnsWidth() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        f.start();
        f.addNote(QStringLiteral("a.txt"), QStringLiteral("On a"));
        SidebarList* list = f.sidebar->list();
        // The button may be created only after the note was added, so it is waited for and then
        // fetched by a second lookup.
        QTRY_VERIFY(list->viewport()->findChild<SendNotesButton*>());
        const auto* send = list->viewport()->findChild<SendNotesButton*>();
        QTRY_VERIFY(send->isVisible());
        // One narrow and one wide column, so a width kept from when the list was built cannot fit
        // both.
        for (const int width : {220, 460}) {
            f.sidebar->resize(width, f.sidebar->height());
            // Searched again for each width, since a new layout may replace the items. The check
            // that follows keeps a missing row from being dereferenced.
            const auto row = std::find_if(list->items().cbegin(), list->items().cend(), [](const auto& item) {
                return item.kind == SidebarList::Kind::sendNotes;
            });
            QVERIFY(row != list->items().cend());
            // The button is 12 narrower than its row: a row 220 wide gives 208.
            QTRY_COMPARE(send->width(), int(list->itemRect(*row).width()) - 12);
        }
    }

    // One note and several, as the question has a singular and a plural form.
    void deletesOutdatedNotesOnlyWhenConfirmed_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::newRow("one") << 1 << QStringLiteral("Delete 1 note?");
        QTest::newRow("three") << 3 << QStringLiteral("Delete 3 notes?");
    }
    // Runs the same deletion twice, cancelled and then confirmed, so the second run also shows
    // that cancelling left the action usable.
    void deletesOutdatedNotesOnlyWhenConfirmed() {
        QFETCH(int, count);
        QFETCH(QString, title);
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // No change is left in the repository, and the gone files are never written, so every note
        // added below is outdated.
        f.start();
        for (int i = 0; i < count; ++i)
            f.addNote(QStringLiteral("gone%1.txt").arg(i), QStringLiteral("old"));
        // The index -1 runs the section's last action, so that one is first checked to be the
        // destructive one. The header is looked up on each call, as the list may have been laid
        // out again since.
        const auto deleteAll = [&f] {
            const SectionHeader* outdated = f.sidebar->list()->header(QStringLiteral("Outdated"));
            QVERIFY(outdated);
            QVERIFY(outdated->actions.last().destructive);
            f.runSectionAction(QStringLiteral("Outdated"), -1);
        };
        deleteAll();
        // deletion() holds the notes the question is about while it is open; both answers clear
        // it.
        QCOMPARE(f.sidebar->deletion()->size(), count);
        QCOMPARE(f.sidebar->confirmation()->text(), title);
        QCOMPARE(f.sidebar->confirmation()->informativeText(), QStringLiteral("This cannot be undone."));
        answer(*f.sidebar, false);
        QVERIFY(!f.sidebar->deletion());
        QCOMPARE(ReviewState::of(*f.model).worktreeNotes().size(), count);

        deleteAll();
        answer(*f.sidebar, true);
        QVERIFY(!f.sidebar->deletion());
        QCOMPARE(ReviewState::of(*f.model).worktreeNotes().size(), 0);
        // With its last note the section goes too, and only the message for an empty list remains.
        QCOMPARE(f.shown(), QStringList{QStringLiteral("No uncommitted changes.")});
    }

    void listsRecentDiscardsAndForgetsThem() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.start();
        // A copy: the discards are added to it and it is written back whole.
        ReviewRecord record = ReviewState::of(*f.model).record();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Each discard is a minute newer than the one before: file0 is six minutes old and file5
        // one. They are appended oldest first, so a list that merely kept the record's order would
        // fail. Only file0 has an empty patch.
        for (int i = 0; i < 6; ++i) {
            DiscardRecord discard = DiscardRecord::lineDiscard(
                testing::selectedWorktree(*f.model), QStringLiteral("dir/file%1.txt").arg(i),
                i == 0 ? QString() : QStringLiteral("patch %1").arg(i));
            discard.date = now.addSecs(-60 * (6 - i));
            record.discards.append(discard);
        }
        // This one belongs to another worktree, so the header below counts 6 and not 7.
        record.discards.append(DiscardRecord::lineDiscard(QStringLiteral("/elsewhere"),
                                                          QStringLiteral("x.txt"), QStringLiteral("p")));
        ReviewStateWriter::setRecord(ReviewState::of(*f.model), record);

        // Newest first, five of six, file names only.
        QCOMPARE(
            f.shown(),
            (QStringList{QStringLiteral("No uncommitted changes."), QStringLiteral("# Discarded 6"),
                         QStringLiteral("discard dir/file5.txt"), QStringLiteral("discard dir/file4.txt"),
                         QStringLiteral("discard dir/file3.txt"), QStringLiteral("discard dir/file2.txt"),
                         QStringLiteral("discard dir/file1.txt")}));
        const SectionHeader* discarded = f.sidebar->list()->header(QStringLiteral("Discarded"));
        QCOMPARE(SidebarFixture::titles(std::unique_ptr<QMenu>(discarded->menu(nullptr)).get()),
                 (QStringList{QStringLiteral("Show All"), QStringLiteral("Forget All\u2026")}));
        // Action 0 is Show All, which swaps its own title for Show Recent Only.
        f.runSectionAction(QStringLiteral("Discarded"), 0);
        // The message, the header and all six discards make 8 lines.
        QCOMPARE(f.shown().size(), 8);
        QCOMPARE(f.shown().last(), QStringLiteral("discard dir/file0.txt"));
        QCOMPARE(f.sidebar->list()->header(QStringLiteral("Discarded"))->actions.first().title,
                 QStringLiteral("Show Recent Only"));
        // The last discard is file0, whose patch is empty, so there is nothing to copy.
        std::unique_ptr<QMenu> empty(f.sidebar->discardMenu(f.sidebar->list()->discards().last(), nullptr));
        QVERIFY(!SidebarFixture::action(empty.get(), QStringLiteral("Copy Patch"))->isEnabled());

        f.runSectionAction(QStringLiteral("Discarded"), -1);
        QVERIFY(f.sidebar->forgettingDiscards());
        QCOMPARE(f.sidebar->confirmation()->text(), QStringLiteral("Forget 6 discarded changes?"));
        QCOMPARE(
            f.sidebar->confirmation()->informativeText(),
            QStringLiteral(
                "They can no longer be restored. Discards are also forgotten on their own after 14 days."));
        // Cancelled first, to show that asking alone forgets nothing.
        answer(*f.sidebar, false);
        QVERIFY(!f.sidebar->forgettingDiscards());
        QCOMPARE(ReviewState::of(*f.model).discards().size(), 6);
        f.runSectionAction(QStringLiteral("Discarded"), -1);
        answer(*f.sidebar, true);
        QCOMPARE(ReviewState::of(*f.model).discards().size(), 0);
        // The discard of the other worktree is still in the record: only those of the selected
        // worktree are forgotten.
        QCOMPARE(ReviewState::of(*f.model).record().discards.size(), 1);
        QVERIFY(!f.sidebar->list()->header(QStringLiteral("Discarded")));

        // Five or fewer: no Show All.
        record = ReviewState::of(*f.model).record();
        // These are added to a fresh copy of the record. The earlier copy still holds the six
        // forgotten discards, and writing it back would bring them in again.
        for (int i = 0; i < 5; ++i)
            record.discards.append(DiscardRecord::lineDiscard(
                testing::selectedWorktree(*f.model), QStringLiteral("f%1").arg(i), QStringLiteral("p")));
        ReviewStateWriter::setRecord(ReviewState::of(*f.model), record);
        // Five discards all fit in the short list, so forgetting them is the only action left.
        QCOMPARE(f.sidebar->list()->header(QStringLiteral("Discarded"))->actions.size(), 1);
        // The message, the header and five discards make 7 lines.
        QCOMPARE(f.shown().size(), 7);
    }

    // The feature branch has two commits that main lacks. The section appears only once the scope
    // is the branch, and a click on a commit shows what came after it.
    void commitsShowWhatChangedAfterThem() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Base"));
        f.repo.branch(QStringLiteral("feature"));
        f.repo.checkout(QStringLiteral("feature"));
        f.repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Add b"));
        f.repo.commitFile(QStringLiteral("c.txt"), "c\n",
                          QStringLiteral("Add c with a subject long enough to be cut at the edge"));
        f.start();
        QVERIFY(!f.sidebar->list()->header(QStringLiteral("Commits")));
        // The base has to be in the record before the scope changes, as the branch is measured
        // against it.
        ReviewRecord record = ReviewState::of(*f.model).record();
        record.bases.insert(testing::selectedWorktree(*f.model), QStringLiteral("main"));
        ReviewStateWriter::setRecord(ReviewState::of(*f.model), record);
        run(ReviewOperations::of(*f.model).setScope(DiffScope::branch));
        const SectionHeader* commits = f.sidebar->list()->header(QStringLiteral("Commits"));
        QVERIFY(commits);
        // Add b and Add c are counted; Base is on main as well and is left out.
        QCOMPARE(commits->count, 2);
        QVERIFY(commits->actions.isEmpty());
        // isVisibleTo() asks whether the box itself is hidden within the sidebar, whether or not
        // the sidebar is on screen.
        QVERIFY(!f.sidebar->commitBox()->isVisibleTo(f.sidebar.get()));

        SidebarList* list = f.sidebar->list();
        const auto commitItem =
            std::find_if(list->items().cbegin(), list->items().cend(), [](const SidebarList::Item& item) {
                return item.kind == SidebarList::Kind::commit;
            });
        // Kept as a copy, because the click further down may make the list replace its commits.
        // The newest commit comes first.
        const CommitSummary newest = list->commits().first();
        QCOMPARE(newest.subject, QStringLiteral("Add c with a subject long enough to be cut at the edge"));
        std::unique_ptr<QMenu> menu(f.sidebar->commitMenu(newest, nullptr));
        SidebarFixture::action(menu.get(), QStringLiteral("Copy Hash"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), newest.hash);
        // A full SHA-1 hash has 40 digits, so the one kept and copied is the short form.
        QVERIFY(newest.hash.size() < 40);

        // Made after the scope's own load has ended, so that it counts only what the click starts.
        const LoadCounter loads(*f.model);
        // itemRect() is measured from the top of the content, so the scroll position is taken off:
        // a centre at 500 with the bar at 120 is clicked at 380.
        list->clickAt(list->itemRect(*commitItem).center() - QPointF(0, list->verticalScrollBar()->value()));
        QCOMPARE(ReviewState::of(*f.model).roundView(), RoundView::sinceCommit(newest));
        // Any second load must have had its chance to start before the count is read.
        settle(*f.model);
        // One click, one load.
        QCOMPARE(loads.count, 1);
        // The list stays, with its current row.
        QCOMPARE(f.sidebar->list()->header(QStringLiteral("Commits"))->count, 2);
        // Taken with the commit view still on, so both pictures show the chosen commit and a
        // subject too long for the column.
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(f.sidebar.get(), dark);
            grab(*f.sidebar,
                 dark ? QStringLiteral("sidebar-commits-dark") : QStringLiteral("sidebar-commits-light"));
        }
        ReviewOperations::of(*f.model).setRoundView(RoundView::all());
    }
};

CORVASK_WIDGETS_TEST_MAIN(SidebarSectionsTest)
#include "test_sidebar_sections.moc"
