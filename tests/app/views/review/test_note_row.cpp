/*
 * Checks how a note appears in the sidebar list and what a click or its menu does to it. The first
 * tests call NoteRow's static functions directly, turning a note into its location and its
 * Markdown body into plain text with format ranges. The later ones build a SidebarFixture with a
 * changed file, add notes to it and compare the state of the model before and after. The last test
 * saves pictures in both appearances.
 */
#include "app/model/diff_part.h"
#include "app/model/hunk_stop.h"
#include "app/model/resolved_notes.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/tokens.h"
#include "app/views/common/note_row.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include "../sidebar/sidebar_fixture.h"

#include <QContextMenuEvent>

using namespace corvask;
using namespace corvask::testing;

class NoteRowTest : public QObject {
    Q_OBJECT

  private:
    // The list item of the note with the body.
    static const SidebarList::Item* noteItem(const SidebarList& list, const QString& body) {
        for (const SidebarList::Item& item : list.items())
            if (item.kind == SidebarList::Kind::note && list.notes()[item.index].body == body) return &item;
        return nullptr;
    }

  private Q_SLOTS:
    void readsNameAndLine_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("text");
        QTest::newRow("nested path") << "docs/guide/readme.md"
                                     << "plain"
                                     << "readme.md:12"
                                     << "plain";
        QTest::newRow("top level, markup dropped") << "a.txt"
                                                   << "**Fix** `x`"
                                                   << "a.txt:12"
                                                   << "Fix x";
    }
    void readsNameAndLine() {
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, location);
        QFETCH(QString, text);
        const ReviewNote note = ReviewNote::make(QStringLiteral("/w"), path, ReviewNote::Side::new_, 12,
                                                 QStringLiteral("x"), QString(), body);
        QCOMPARE(NoteRow::location(note), location);
        QCOMPARE(NoteRow::styledBody(note.body, nullptr).text, text);
    }

    // The row keeps the card's styles: bold, italic, code and links by their place in the text.
    void bodyKeepsTheMarkdownStyles() {
        const NoteRow::StyledBody body =
            NoteRow::styledBody(QStringLiteral("**Fix** the *odd* `x` in [docs](https://e.x)"), nullptr);
        // The ranges below count characters in this text and not in the Markdown source: "Fix"
        // starts at 0, "odd" at 8, "x" at 12 and "docs" at 17.
        QCOMPARE(body.text, QStringLiteral("Fix the odd x in docs"));
        QList<std::tuple<int, int, QString>> styles;
        for (const QTextLayout::FormatRange& range : body.formats) {
            const QTextCharFormat& format = range.format;
            // The first matching test names the style, so a range that is both bold and italic
            // would read as bold. Code is recognised by having font families of its own, and
            // anything else becomes "?", which makes the comparison fail.
            const QString style = format.fontWeight() == QFont::Bold              ? QStringLiteral("bold")
                                  : format.fontItalic()                           ? QStringLiteral("italic")
                                  : format.fontUnderline()                        ? QStringLiteral("link")
                                  : format.hasProperty(QTextFormat::FontFamilies) ? QStringLiteral("code")
                                                                                  : QStringLiteral("?");
            styles.append({range.start, range.length, style});
        }
        QCOMPARE(styles, (QList<std::tuple<int, int, QString>>{
                             {0, 3, "bold"}, {8, 3, "italic"}, {12, 1, "code"}, {17, 4, "link"}}));
        // Text that does not read as Markdown stays as typed, unstyled.
        const QString broken = QStringLiteral("a\0b **c").replace(QStringLiteral("\0"), QChar(0));
        // The text comes back character for character, with the null character and the two stars
        // in it.
        QCOMPARE(NoteRow::styledBody(broken, nullptr).text, broken);
        QVERIFY(NoteRow::styledBody(broken, nullptr).formats.isEmpty());
    }

    // A click on one note while another has the focus moves the file and the scroll target only.
    // The focused note stays, and the focused hunk is cleared.
    void clickShowsTheFileWithoutFocusingTheNote() {
        SidebarFixture fixture;
        fixture.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        fixture.repo.write(QStringLiteral("a.txt"), "b\n");
        fixture.start();
        RepositoryState& model = *fixture.model;
        const ReviewNote focused = fixture.addNote(QStringLiteral("a.txt"), QStringLiteral("focused"));
        fixture.addNote(QStringLiteral("a.txt"), QStringLiteral("clicked"));
        // Both kinds of focus are set beforehand, so the test can tell what the click clears from
        // what it keeps.
        ReviewState::of(model).setFocusedNote(focused.id);
        ReviewState::of(model).setFocusedHunk(HunkStop{QStringLiteral("a.txt"), DiffPart::unstaged, 0});
        SidebarList& list = *fixture.sidebar->list();
        // The notes were added after the fixture started, so the list is rebuilt to hold an item
        // for each before the search.
        list.rebuild();

        const SidebarList::Item* item = noteItem(list, QStringLiteral("clicked"));
        QVERIFY(item);
        // itemRect counts from the top of the whole list, while clickAt takes a point in the
        // visible part, so the scroll offset is subtracted. An item centred at 500 in a list
        // scrolled by 120 is clicked at 380.
        list.clickAt(list.itemRect(*item).center() - QPointF(0, list.verticalScrollBar()->value()));
        // The file is both focused and made the target to scroll to, which are two separate parts
        // of the state.
        QCOMPARE(ReviewState::of(model).focusedFile(), QStringLiteral("a.txt"));
        QCOMPARE(WindowPresentation::of(model)->scrollTarget(), QStringLiteral("a.txt"));
        QVERIFY(!ReviewState::of(model).focusedHunk());
        QCOMPARE(ReviewState::of(model).focusedNote(), focused.id);
    }

    void menuResolvesAndDeletes() {
        SidebarFixture fixture;
        fixture.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        fixture.repo.write(QStringLiteral("a.txt"), "b\n");
        fixture.start();
        RepositoryState& model = *fixture.model;
        const ReviewNote resolved = fixture.addNote(QStringLiteral("a.txt"), QStringLiteral("to resolve"));
        const ReviewNote deleted = fixture.addNote(QStringLiteral("a.txt"), QStringLiteral("to delete"));

        // The menu is made without a parent, so the unique_ptr is its only owner and deletes it.
        std::unique_ptr<QMenu> menu(NoteRow::menu(&model, resolved, nullptr));
        QCOMPARE(SidebarFixture::titles(menu.get()), (QStringList{"Resolve", "Delete"}));
        SidebarFixture::action(menu.get(), QStringLiteral("Resolve"))->trigger();
        QVERIFY(ReviewState::of(model).lastResolved());
        // The new menu is built before reset deletes the old one, whose action has finished by
        // then.
        menu.reset(NoteRow::menu(&model, deleted, nullptr));
        SidebarFixture::action(menu.get(), QStringLiteral("Delete"))->trigger();
        // Resolving and deleting both take the note off the file, so the two can be told apart
        // only by what the undo holds.
        QVERIFY(ReviewState::of(model).notesOnFile(QStringLiteral("a.txt")).isEmpty());
        // The undo offers the resolved note only.
        QCOMPARE(ReviewState::of(model).lastResolved()->notes.size(), 1);
        // The count alone would not show which note was kept, so its id is compared as well.
        QCOMPARE(ReviewState::of(model).lastResolved()->notes[0].note.id, resolved.id);
    }

    // Saves the rows for a person to look at. The checks cover only that the pictures could be
    // saved, not how they look.
    void pictures() {
        SidebarFixture fixture;
        fixture.repo.commitFile(QStringLiteral("docs/readme.md"), "a\n");
        fixture.repo.write(QStringLiteral("docs/readme.md"), "b\n");
        fixture.start();
        // The long body has bold, code, italic and a link in one note, so a single row shows every
        // style next to the short ones.
        const ReviewNote first = fixture.addNote(
            QStringLiteral("docs/readme.md"),
            QStringLiteral(
                "The **install** steps skip `npm ci`; add it before the build, or the lock file is "
                "ignored and the *versions* drift, see [the guide](https://example.org)."));
        // This note has already been requested, which puts a second status into the picture.
        fixture.addNote(QStringLiteral("docs/readme.md"), QStringLiteral("Sent already"),
                        ReviewNote::Status::requested);
        fixture.addNote(QStringLiteral("docs/readme.md"), QStringLiteral("Short one"));
        // The first note has the focus, so the pictures include a focused row.
        ReviewState::of(*fixture.model).setFocusedNote(first.id);
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(fixture.sidebar.get(), dark);
            // The list is rebuilt after the appearance has changed, and the short wait lets
            // pending layout and paint events run before the grab.
            fixture.sidebar->list()->rebuild();
            QTest::qWait(50);
            QVERIFY(saveGrab(*fixture.sidebar, dark ? QStringLiteral("note-rows-dark.png")
                                                    : QStringLiteral("note-rows-light.png")));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(NoteRowTest)
#include "test_note_row.moc"
