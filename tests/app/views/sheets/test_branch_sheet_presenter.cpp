/*
 * Checks the link between the sheet value held by the history model and the dialog on screen.
 * Opening a sheet on the bench sets that value, and the presenter answers by making, keeping or
 * replacing a dialog over the pane; closing the dialog from inside clears the value again. The
 * tests look at both ends of that link, since a dialog that closed without clearing the value, or
 * the reverse, would leave them out of step. The second test separates what lives in one
 * presentation from what outlasts it.
 */
#include "app/views/sheets/new_branch_sheet.h"
#include "app/views/sheets/place_picker.h"
#include "app/views/sheets/rename_branch_sheet.h"
#include "app/views/sheets/switch_branch_sheet.h"
#include "sheet_fixture.h"
#include "support/widgets_test_main.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

using namespace corvask;
using namespace corvask::testing;

class BranchSheetPresenterTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void keepsTheSheetForItsIdReplacesItForAnotherAndClearsItOnClose() {
        SheetBench bench;
        bench.start();
        QVERIFY(bench.open<SwitchBranchSheet>(BranchSheet::switchTo(QStringLiteral("x"))));
        // A QPointer turns null when its object is destroyed, which lets the test later prove that
        // the replaced dialog was deleted and not just hidden.
        QPointer<QDialog> first = bench.dialog();
        QCOMPARE(first->windowModality(), Qt::WindowModal);
        QCOMPARE(first->parentWidget(), bench.pane.get());
        QVERIFY(first->isVisible());
        QCOMPARE(bench.sheets->view()->width(), 460);
        QCOMPARE(bench.sheets->view()->content()->geometry().x(), BranchSheetView::inset);

        // The same id again keeps what shows.
        QVERIFY(bench.open<SwitchBranchSheet>(BranchSheet::switchTo(QStringLiteral("x"))));
        QCOMPARE(bench.dialog(), first.data());

        // Another id replaces it and leaves the new value alone.
        QVERIFY(bench.open<RenameBranchSheet>(BranchSheet::rename(QStringLiteral("main"))));
        QVERIFY(bench.dialog() != first.data());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Qt does not run a deleteLater posted at this loop level from processEvents, so the
        // deferred deletions are sent explicitly before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QCOMPARE(bench.history().sheet()->id(), QStringLiteral("rename:main"));

        // Escape closes it and sets the sheet back to none.
        QTest::keyClick(bench.dialog(), Qt::Key_Escape);
        QVERIFY(!bench.history().sheet());
        QVERIFY(!bench.dialog());

        // Payload-less cases need nothing but the models; the lists are wider.
        QVERIFY(bench.open<QWidget>(BranchSheet::submodules()));
        QCOMPARE(bench.sheets->view()->width(), 620);
        QVERIFY(bench.open<QWidget>(BranchSheet::cleanUp()));
        QCOMPARE(bench.sheets->view()->width(), 460);
    }

    // Typed text belongs to one presentation, while the place is written to the settings as soon
    // as its button is clicked, so it survives even a sheet left with Escape.
    void eachPresentationIsFreshButTheNewBranchPlaceStays() {
        SheetBench bench;
        bench.start();
        auto* rename = bench.open<RenameBranchSheet>(BranchSheet::rename(QStringLiteral("main")));
        rename->nameField()->setText(QStringLiteral("typed"));
        rename->buttons()->cancel()->click();
        QVERIFY(!bench.history().sheet());
        rename = bench.open<RenameBranchSheet>(BranchSheet::rename(QStringLiteral("main")));
        QCOMPARE(rename->nameField()->text(), QStringLiteral("main"));

        auto* created = bench.open<NewBranchSheet>(
            BranchSheet::newBranch(QStringLiteral("main"), QStringLiteral("main")));
        created->nameField()->setText(QStringLiteral("typed"));
        created->picker()->button(PlacePicker::Place::nowhere)->click();
        QTest::keyClick(bench.dialog(), Qt::Key_Escape);
        created = bench.open<NewBranchSheet>(
            BranchSheet::newBranch(QStringLiteral("main"), QStringLiteral("main")));
        QCOMPARE(created->nameField()->text(), QString());
        QCOMPARE(created->picker()->place(), PlacePicker::Place::nowhere);
        QVERIFY(created->picker()->button(PlacePicker::Place::nowhere)->isChecked());
    }
};

CORVASK_WIDGETS_TEST_MAIN(BranchSheetPresenterTest)
#include "test_branch_sheet_presenter.moc"
