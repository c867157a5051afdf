/*
 * Tests the parts sheets are built from: wrapping facts and choices, the keyboard rules of the
 * buttons, and how a confirmation sheet deals with work that ends late. ProbeSheet opens the base
 * class's functions to the tests and counts presses. For the late cases a semaphore holds a job on
 * the git pool, so that a test decides what happens to the sheet first; it then releases the
 * semaphore and calls settle to let the result arrive. Layout is checked in shown dialogs, as
 * sizes depend on the real width and font.
 */
#include "app/model/git_pool.h"
#include "app/model/repository_fixture.h"
#include "app/ui/token_label.h"
#include "app/ui/tokens.h"
#include "app/ui/wrapping_radio_button.h"
#include "app/views/sheets/branch_sheet_view.h"
#include "app/views/sheets/confirmation_sheet.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_dialog.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A sheet with one default button and one plain one, whose operations the test holds open.
class ProbeSheet : public ConfirmationSheet {
  public:
    explicit ProbeSheet(SheetDismiss dismiss)
        : ConfirmationSheet(QStringLiteral("Probe?"), std::move(dismiss)) {
        // The text field gives the tests a place for the focus that is not a button.
        field = new QLineEdit;
        addItem(field);
        main = buttons()->addAction(QStringLiteral("Go"));
        other = buttons()->addAction(QStringLiteral("Other"));
        buttons()->setDefaultAction(main);
        // Presses are only counted, so a test can tell which button a key reached without starting
        // any operation.
        connect(main, &QPushButton::clicked, this, [this] { ++mainPresses; });
        connect(other, &QPushButton::clicked, this, [this] { ++otherPresses; });
    }
    using ConfirmationSheet::closeAfter;
    using ConfirmationSheet::closeOnSuccess;
    using ConfirmationSheet::preview;

    QLineEdit* field;
    QPushButton* main;
    QPushButton* other;
    int mainPresses = 0;
    int otherPresses = 0;
};

// An operation that waits on the pool until the test lets it go, then answers.
QCoro::Task<bool> heldOperation(QSemaphore* gate, bool answer, bool* ended) {
    // The wait blocks a thread of the pool, not the event loop, so the test goes on running. The
    // gate has to be released before anything waits for the pool to finish, or that wait would
    // never end.
    auto waiting = onGitPool([gate] { gate->acquire(); });
    // What follows runs only after the gate has opened. It writes through a pointer, so the
    // caller's flag must live until the operation has ended, even if the sheet is long gone.
    co_await waiting;
    *ended = true;
    co_return answer;
}

// Finished pool work hands its result to the event loop, and handling it may queue new pool work.
// Each round drains first the one and then the other, so a chain of several such steps gets
// through within twenty rounds.
void settle() {
    for (int round = 0; round < 20; ++round) {
        gitPool().waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace

class SheetPiecesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // In a sheet's dialog, as every sheet sits, whatever lines the font wraps the text onto.
    void aFactWrapsWholeAndWarnsOnlyByColour() {
        const QString longText =
            QStringLiteral("A sentence long enough to need several lines in a narrow sheet, "
                           "shown whole and never cut at its end.");
        auto* plain = new Fact(QStringLiteral("doc"), longText);
        auto* warning =
            new Fact(QStringLiteral("exclamationmark.triangle"), QStringLiteral("At risk."), true);
        // The dialog has no parent, so this pointer owns it, and the facts inside go with it at
        // the end of the test.
        const std::unique_ptr<QDialog> dialog(
            sheetDialog(nullptr, 300, QStringLiteral("facts"), [&](SheetDismiss) {
                auto* sheet = new QWidget;
                auto* column = new QVBoxLayout(sheet);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(plain);
                column->addWidget(warning);
                return sheet;
            }));
        QWidget& sheet = *dialog;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));

        auto* plainText = plain->findChild<TokenLabel*>();
        auto* warningText = warning->findChild<TokenLabel*>();
        QCOMPARE(plainText->text(), longText);
        // More than twice the font's height means that the text takes more than two lines at this
        // width.
        QVERIFY(plainText->height() > 2 * plainText->fontMetrics().height());
        // As tall as its lines at the width it has, no taller.
        QCOMPARE(plain->height(), plainText->heightForWidth(plainText->width()));
        QCOMPARE(plainText->color(), Color::inkSecondary);
        QCOMPARE(warningText->color(), Color::warning);
        // The fonts are equal, so colour is the only thing that sets the warning's text apart.
        QCOMPARE(plainText->font(), warningText->font());
        // Both texts start at one x whatever the symbol.
        QCOMPARE(plainText->mapTo(&sheet, QPoint()).x(), warningText->mapTo(&sheet, QPoint()).x());
        QVERIFY(saveGrab(sheet, QStringLiteral("sheet-facts.png")));

        // An existing fact can change its symbol, text and warning state at once. The label found
        // earlier shows the new colour, so it is reused and not replaced.
        plain->set(QStringLiteral("checkmark"), QStringLiteral("Nothing is lost."), true);
        QCOMPARE(plain->text(), QStringLiteral("Nothing is lost."));
        QCOMPARE(plainText->color(), Color::warning);
    }

    // A choice too long for its sheet wraps inside it, whole, and its later lines choose it too.
    void aChoiceWrapsWithinItsSheet() {
        auto* choice = new WrappingRadioButton(QStringLiteral(
            "Hard: throw their changes away, and every uncommitted change, in this narrow sheet"));
        const std::unique_ptr<QDialog> dialog(
            sheetDialog(nullptr, 260, QStringLiteral("choices"), [&](SheetDismiss) {
                auto* sheet = new QWidget;
                auto* column = new QVBoxLayout(sheet);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(new WrappingRadioButton(QStringLiteral("Soft")));
                column->addWidget(choice);
                return sheet;
            }));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The right edge of the choice has to stay at least 20 pixels inside the dialog: at a
        // width of 260 it may reach x 240.
        QVERIFY(choice->mapTo(dialog.get(), QPoint(choice->width(), 0)).x() <= dialog->width() - 20);
        QVERIFY(choice->height() > 2 * choice->fontMetrics().height());
        QCOMPARE(choice->height(), choice->heightForWidth(choice->width()));
        QVERIFY(saveGrab(*dialog, QStringLiteral("sheet-choices.png")));
        // Three pixels above the bottom and halfway across lies on the last line of text, far from
        // the round indicator, so this checks that the whole label takes clicks.
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(choice->width() / 2, choice->height() - 3));
        QVERIFY(choice->isChecked());
    }

    void returnPressesOnlyTheEnabledDefaultAndEscapeCancels() {
        int dismissed = 0;
        QDialog dialog;
        // Dismissing counts and also closes the dialog, as the owner of a sheet would do it.
        auto* sheet = new ProbeSheet([&dialog, &dismissed] {
            ++dismissed;
            dialog.reject();
        });
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(sheet);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(sheet->buttons()->cancel()->text(), QStringLiteral("Cancel"));
        QCOMPARE(sheet->buttons()->actions(), (QList<QPushButton*>{sheet->main, sheet->other}));
        // Focus on another button or in a field: Return still means the default button.
        sheet->other->setFocus();
        // One Return goes to the other button and one to the field. Both must end up at the
        // default, hence two presses there and none on the button that had the focus.
        QTest::keyClick(sheet->other, Qt::Key_Return);
        QTest::keyClick(sheet->field, Qt::Key_Return);
        QCOMPARE(sheet->mainPresses, 2);
        QCOMPARE(sheet->otherPresses, 0);
        // A default that is off swallows Return: nothing is pressed, no other button steps in, and
        // the dialog stays open.
        sheet->main->setEnabled(false);
        QTest::keyClick(sheet->field, Qt::Key_Return);
        QCOMPARE(sheet->mainPresses, 2);
        QVERIFY(dialog.isVisible());

        // Without a default button Return presses nothing.
        sheet->buttons()->setDefaultAction(nullptr);
        sheet->main->setEnabled(true);
        // Even with the focus on an enabled button, Return must not press it once there is no
        // default.
        sheet->main->setFocus();
        QTest::keyClick(sheet->main, Qt::Key_Return);
        QCOMPARE(sheet->mainPresses, 2);

        QTest::keyClick(sheet->field, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        sheet->buttons()->cancel()->click();
        // Escape and the click on Cancel together run the dismiss callback once.
        QCOMPARE(dismissed, 1);
    }

    void anActionOutlivesItsSheetAndClosesItOnlyWhileOpen() {
        // The gate and the flag are used by the operation after the sheet is deleted, so they
        // belong to the test and not to the sheet.
        QSemaphore gate;
        bool ended = false;
        int dismissed = 0;
        TempRepo repo;
        RecordingWatchers watchers;
        const auto model = makeViewModel(repo.path(), watchers);
        auto* sheet = new ProbeSheet([&dismissed] { ++dismissed; });
        sheet->closeAfter(*model, [&] { return heldOperation(&gate, true, &ended); });
        QVERIFY(sheet->working());
        // Cancel while it runs: the sheet goes, the operation does not.
        sheet->buttons()->cancel()->click();
        QCOMPARE(dismissed, 1);
        // The gate is still closed here, so the sheet is destroyed while its operation is certain
        // to be unfinished.
        delete sheet;
        gate.release();
        settle();
        QVERIFY(ended);
        QCOMPARE(dismissed, 2); // the closing call after it; a presentation makes it a no-op
    }

    void aFailedActionLeavesTheSheetOpenAndReady() {
        TempRepo repo;
        RecordingWatchers watchers;
        const auto model = makeViewModel(repo.path(), watchers);
        // The same steps run for both answers: a false one must leave the sheet open, a true one
        // must dismiss it once.
        for (bool succeeds : {false, true}) {
            QSemaphore gate;
            bool ended = false;
            int dismissed = 0;
            ProbeSheet sheet([&dismissed] { ++dismissed; });
            // Two signals are expected per run, one when the work starts and one when it ends,
            // whatever the answer.
            QSignalSpy working(&sheet, &ConfirmationSheet::workingChanged);
            sheet.closeOnSuccess(*model, [&] { return heldOperation(&gate, succeeds, &ended); });
            QVERIFY(sheet.working());
            gate.release();
            settle();
            QVERIFY(ended);
            QCOMPARE(dismissed, succeeds ? 1 : 0);
            // The sheet is no longer busy after a failure either, so the user can try again or
            // cancel.
            QVERIFY(!sheet.working());
            QCOMPARE(working.count(), 2);
        }
    }

    void aPreviewIsDroppedOnceItsSheetIsGone() {
        QSemaphore gate;
        int applied = 0;
        {
            ProbeSheet sheet({});
            // The reader is stuck at the gate when the block ends, so the sheet is destroyed
            // before there is a value to apply.
            sheet.preview(
                [&gate] {
                    gate.acquire();
                    return 7;
                },
                [&applied](int value) { applied += value; });
        }
        // Released only after the block: the reader now returns 7 with no sheet left, and applied
        // has to stay 0. Opened earlier, the value might have arrived while the sheet was still
        // alive.
        gate.release();
        settle();
        QCOMPARE(applied, 0);

        ProbeSheet sheet({});
        // The counterpart with a living sheet: the value is delivered, but through the event loop
        // and not from within the call.
        sheet.preview([] { return 7; }, [&applied](int value) { applied += value; });
        QCOMPARE(applied, 0); // never before the event loop runs
        settle();
        QCOMPARE(applied, 7);
    }

    void widthsFollowTheCase() {
        using Kind = BranchSheet::Kind;
        // The kinds in this list get the wide sheet of 620, those in the next one the narrow sheet
        // of 460.
        for (Kind wide : {Kind::interactiveRebase, Kind::submodules, Kind::remotes, Kind::reflog})
            QCOMPARE(BranchSheetView::sheetWidth(wide), 620);
        for (Kind narrow : {Kind::reset, Kind::switchTo, Kind::cleanUp, Kind::newTag})
            QCOMPARE(BranchSheetView::sheetWidth(narrow), 460);
    }
};

CORVASK_WIDGETS_TEST_MAIN(SheetPiecesTest)
#include "test_sheet_pieces.moc"
