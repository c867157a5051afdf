/*
 * Checks the sheets that create and delete tags, from what they accept and warn about to the tags
 * left here and on origin. The creation tests type a name, let git's verdict on it arrive by
 * settling the bench, and only then expect the create button to work. The deletion tests take the
 * tag as the history lists it, then set the known remote tags by hand through BranchStateWriter to
 * steer the origin toggle. Results are read from both repositories, and from the notice or error
 * the operation leaves.
 */
#include "app/model/branch_state.h"
#include "app/model/operation_status.h"
#include "app/ui/elided_label.h"
#include "app/views/sheets/delete_tag_sheet.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/new_tag_sheet.h"
#include "sheet_fixture.h"
#include "support/branch_state_writer.h"
#include "support/widgets_test_main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The tag as the branches column lists it.
BranchRef tagNamed(const HistoryModel& history, const QString& name) {
    // The kind is compared as well as the name, because a branch may carry the same name as a tag.
    for (const BranchRef& ref : history.refs())
        if (ref.kind == BranchRef::Kind::tag && ref.name == name) return ref;
    qFatal("no tag %s", qPrintable(name));
}

} // namespace

class TagSheetsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Each row gives the typed text, the warning expected and whether the tag may be created.
    // Blank names are refused without a warning, so an empty warning does not by itself mean that
    // the name is good.
    void newTagChecksEachTrimmedName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("creates");
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("spaces only") << " \t "
                                     << "" << false;
        // Trimmed to v1 before it is compared, so the padding does not hide the clash with the tag
        // the test makes.
        QTest::newRow("existing tag") << " v1 "
                                      << "A tag named v1 already exists." << false;
        QTest::newRow("tag names are case-sensitive") << "V1"
                                                      << "" << true;
        // Branches and tags live under refs/heads and refs/tags, so the two names do not collide.
        QTest::newRow("a branch of that name") << "topic"
                                               << "" << true;
        // Two dots in a row are not allowed in a ref name.
        QTest::newRow("rejected by git") << "bad..name"
                                         << "git does not accept bad..name as a tag name." << false;
        QTest::newRow("padded") << "  v2\t"
                                << "" << true;
    }
    void newTagChecksEachTrimmedName() {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        QFETCH(bool, creates);
        SheetBench bench;
        bench.repo.git({"tag", "v1"});
        bench.repo.branch(QStringLiteral("topic"));
        bench.start();
        auto* sheet = bench.open<NewTagSheet>(BranchSheet::newTag("HEAD", "HEAD"));
        QCOMPARE(sheet->heading()->text(), QStringLiteral("New tag at HEAD"));
        QCOMPARE(sheet->nameField()->placeholderText(), QStringLiteral("v0.1.2"));
        QVERIFY(!sheet->pushToggle()->isChecked());
        QTest::keyClicks(sheet->nameField(), typed);
        // Nothing goes before git has answered for this very name.
        QVERIFY(!sheet->createButton()->isEnabled());
        // Return must not get past the disabled button: the dialog has to be still there while the
        // answer is pending.
        bench.pressReturn();
        QVERIFY(bench.dialog());
        bench.settleAll();
        // warning() is null when there is nothing to warn about, which is compared as an empty
        // text.
        QCOMPARE(sheet->warning() ? sheet->warning()->text() : QString(), warning);
        QCOMPARE(sheet->createButton()->isEnabled(), creates);
    }

    void aNewTagIsMadeWithoutItsSpacesAndPushedToOrigin() {
        SheetBench bench;
        auto origin = bench.repo.addBareRemote();
        bench.start();
        auto* sheet = bench.open<NewTagSheet>(BranchSheet::newTag(bench.repo.head(), "First"));
        sheet->nameField()->setText(QStringLiteral(" v2 "));
        // A message makes this an annotated tag, an object of its own. That is why cat-file
        // reports "tag" below, where a lightweight tag would report the commit it points to.
        sheet->messageField()->setPlainText(QStringLiteral("Release\nwith notes"));
        sheet->pushToggle()->setChecked(true);
        bench.settleAll();
        bench.grab(QStringLiteral("new-tag-sheet"));
        // Goes from a good name to a rejected one and back. The rejection must not stick, or the
        // Return that follows would create nothing.
        sheet->nameField()->setText(QStringLiteral("bad..name "));
        bench.settleAll();
        bench.grab(QStringLiteral("new-tag-sheet-rejected"));
        sheet->nameField()->setText(QStringLiteral(" v2 "));
        bench.settleAll();
        bench.pressReturn();
        QVERIFY(!sheet->createButton()->isEnabled());
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"cat-file", "-t", "v2"}), QStringLiteral("tag"));
        QCOMPARE(bench.git({"tag", "-l", "--format=%(contents)", "v2"}),
                 QStringLiteral("Release\nwith notes"));
        QVERIFY(origin->git({"tag", "--list"}).split('\n').contains("v2"));
        QCOMPARE(OperationStatus::of(*bench.model).notice(), std::optional<QString>("Pushed v2 to origin."));
    }

    // In the message, Return is a new line and Ctrl+Return creates, as in the commit box; not before
    // the name is good.
    void ctrlReturnInTheMessageCreatesTheTag() {
        SheetBench bench;
        bench.start();
        auto* sheet = bench.open<NewTagSheet>(BranchSheet::newTag(bench.repo.head(), "First"));
        QTest::keyClicks(sheet->messageField(), QStringLiteral("Release"));
        // There is a message but no name yet, so even Ctrl+Return has to leave the sheet open.
        QTest::keyClick(sheet->messageField(), Qt::Key_Return, Qt::ControlModifier);
        bench.settleAll();
        QVERIFY(bench.dialog());
        QTest::keyClicks(sheet->nameField(), QStringLiteral("v3"));
        bench.settleAll();
        // Return alone goes into the text, which is how the finished message becomes "Release", a
        // line break, then "notes".
        QTest::keyClick(sheet->messageField(), Qt::Key_Return);
        QTest::keyClicks(sheet->messageField(), QStringLiteral("notes"));
        QVERIFY(bench.dialog());
        // The Enter key of the number pad arrives as a different key with an extra modifier, and
        // has to create the tag just as Ctrl+Return does.
        QTest::keyClick(sheet->messageField(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"tag", "-l", "--format=%(contents)", "v3"}), QStringLiteral("Release\nnotes"));
    }

    void deleteTagOffersOriginByWhatOriginHolds() {
        SheetBench bench;
        auto origin = bench.repo.addBareRemote();
        // A name with a leading dash looks like an option to git tag, so the ref is written
        // directly and pushed by its full name. Deleting it then shows that the sheet's operation
        // copes with such a name, here and on origin.
        bench.repo.git({"update-ref", "refs/tags/-x", "HEAD"});
        bench.repo.git({"push", "--quiet", "origin", "refs/tags/-x"});
        bench.start();
        auto* sheet = bench.open<DeleteTagSheet>(BranchSheet::deleteTag(tagNamed(bench.history(), "-x")));
        QCOMPARE(sheet->title(), QStringLiteral("Delete the tag -x?"));
        QVERIFY(sheet->deleteButton()->isDefault());
        QVERIFY(!sheet->remoteWarning()->isVisibleTo(sheet));
        QVERIFY(sheet->remoteToggle()->isEnabled()); // not known yet
        // Goes through what may be known of origin: before any answer the toggle is usable, an
        // empty set turns it off, and a set holding -x turns it on again.
        BranchStateWriter::setRemoteTags(BranchState::of(*bench.model), QSet<QString>{});
        QVERIFY(!sheet->remoteToggle()->isEnabled());
        BranchStateWriter::setRemoteTags(BranchState::of(*bench.model), QSet<QString>{"-x"});
        QVERIFY(sheet->remoteToggle()->isEnabled());
        sheet->remoteToggle()->click();
        // The warning belongs to deleting on origin, so it is hidden until the toggle is ticked.
        QVERIFY(sheet->remoteWarning()->isVisibleTo(sheet));
        QCOMPARE(sheet->remoteWarning()->text(),
                 "Anyone who fetched -x keeps their copy, and a later push from them brings it back.");
        bench.grab(QStringLiteral("delete-tag-sheet"));
        bench.pressReturn();
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"tag", "--list"}), QString());
        QCOMPARE(origin->git({"tag", "--list"}).trimmed(), QString());
        QCOMPARE(OperationStatus::of(*bench.model).notice(),
                 std::optional<QString>("Deleted -x here and on origin."));
    }

    void aTagMovedAfterItWasShownStays() {
        SheetBench bench;
        auto origin = bench.repo.addBareRemote();
        bench.repo.git({"tag", "-a", "-m", "shown", "v1"});
        bench.start();
        auto* sheet = bench.open<DeleteTagSheet>(BranchSheet::deleteTag(tagNamed(bench.history(), "v1")));
        // Tells the model that origin holds v1, so the toggle can be ticked further down.
        BranchStateWriter::setRemoteTags(BranchState::of(*bench.model), QSet<QString>{"v1"});

        // Someone moves the tag to a commit that nothing else holds, and pushes it.
        const QString tree = bench.git({"rev-parse", "HEAD^{tree}"});
        // Makes a commit on top of HEAD that no branch points to. Once v1 is moved there, the tag
        // alone keeps it reachable, so deleting v1 would lose it.
        const QString unseen = bench.git({"commit-tree", "-p", "HEAD", "-m", "unseen", tree});
        bench.git({"tag", "-f", "-a", "-m", "moved", "v1", unseen});
        bench.git({"push", "--quiet", "origin", "v1"});
        // Remembered to show that the tag is left exactly where it was moved to, not merely that
        // some v1 still exists.
        const QString moved = bench.git({"rev-parse", "refs/tags/v1"});

        sheet->remoteToggle()->click();
        sheet->deleteButton()->click();
        QVERIFY(bench.closedAfter());
        // The sheet still stands for the tag as it was first shown, so the mismatch stops the
        // deletion on both sides: v1 stays here and on origin, and no notice claims otherwise.
        QCOMPARE(bench.git({"rev-parse", "refs/tags/v1"}), moved);
        QCOMPARE(origin->git({"tag", "--list"}).trimmed(), QStringLiteral("v1"));
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(),
                 QStringLiteral("Delete tag failed: v1 changed after it was shown. Look at it again."));
        QCOMPARE(OperationStatus::of(*bench.model).notice(), std::nullopt);
    }

    void aToggleOriginTurnedOffDeletesHereOnly() {
        SheetBench bench;
        auto origin = bench.repo.addBareRemote();
        bench.repo.git({"tag", "y"});
        bench.repo.git({"push", "--quiet", "origin", "y"});
        bench.start();
        auto* sheet = bench.open<DeleteTagSheet>(BranchSheet::deleteTag(tagNamed(bench.history(), "y")));
        sheet->remoteToggle()->click();
        // The toggle was ticked while origin's tags were unknown; this set lacks y, which turns it
        // off again and takes the warning away. Origin really does hold y, so finding it there at
        // the end proves that the earlier tick was not acted on.
        BranchStateWriter::setRemoteTags(BranchState::of(*bench.model), QSet<QString>{"z"});
        QVERIFY(!sheet->remoteWarning()->isVisibleTo(sheet));
        sheet->deleteButton()->click();
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"tag", "--list"}), QString());
        QCOMPARE(origin->git({"tag", "--list"}).trimmed(), QStringLiteral("y"));
    }
};

CORVASK_WIDGETS_TEST_MAIN(TagSheetsTest)
#include "test_tag_sheets.moc"
