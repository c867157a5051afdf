#include "app/ui/alerts.h"
#include "app/ui/dialog_window.h"
#include "app/views/sheets/new_branch_sheet.h"
#include "app/views/sheets/new_worktree_sheet.h"
#include "app/views/sheets/place_picker.h"
#include "app/views/sheets/rename_branch_sheet.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/stash_changes_sheet.h"
#include "app/views/sheets/switch_branch_sheet.h"
#include "sheet_fixture.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace corvask;
using namespace corvask::testing;

// How sheets sit on their window and take the keyboard, whatever sheet it is.
class SheetWindowsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void aSheetIsADialogOfItsWindowWithTheFocusInItsFirstField_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title"); // how the title begins
        // The object's class, the default button's text, or none for the dialog itself.
        QTest::addColumn<QString>("focus");
        QTest::newRow("new branch") << 0 << "New Branch"
                                    << "QLineEdit";
        QTest::newRow("rename") << 1 << "Rename main"
                                << "QLineEdit";
        // No field, and Switch waits for what the switch would bring along: the dialog keeps the
        // focus, so Space does nothing and Return reaches the default once it is on; never Cancel.
        QTest::newRow("switch") << 2 << "Switch "
                                << "";
    }
    void aSheetIsADialogOfItsWindowWithTheFocusInItsFirstField() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, focus);
        SheetBench bench;
        bench.repo.git({"branch", "other"});
        bench.start();
        const BranchSheet sheets[] = {BranchSheet::newBranch(QStringLiteral("main"), QStringLiteral("main")),
                                      BranchSheet::rename(QStringLiteral("main")),
                                      BranchSheet::switchTo(QStringLiteral("other"))};
        QVERIFY(bench.open<QWidget>(sheets[kind]));
        QDialog* dialog = bench.dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        QCOMPARE(dialog->windowType(), Qt::Dialog);
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->windowHandle()->transientParent(), bench.pane->windowHandle());
        QVERIFY2(dialog->windowTitle().startsWith(title), qPrintable(dialog->windowTitle()));

        QWidget* focused = dialog->focusWidget();
        QVERIFY(focused);
        if (focus.isEmpty()) {
            QCOMPARE(focused, dialog);
        } else if (auto* button = qobject_cast<QPushButton*>(focused)) {
            QCOMPARE(button->text(), focus);
            QVERIFY(button->isDefault());
        } else {
            QCOMPARE(QString::fromLatin1(focused->metaObject()->className()), focus);
        }
        // Cancel and the actions stand in the desktop's order, in one button box.
        auto* buttons = dialog->findChild<SheetButtons*>();
        QVERIFY(buttons);
        auto* box = buttons->findChild<QDialogButtonBox*>();
        QVERIFY(box);
        QCOMPARE(box->buttonRole(buttons->cancel()), QDialogButtonBox::RejectRole);
        for (QPushButton* action : buttons->actions())
            QVERIFY(box->buttonRole(action) != QDialogButtonBox::InvalidRole);
    }

    // Each says what it is in its title bar, where an untitled one shows only the program's name.
    void everySheetIsTitledWithItsHeading_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("title");
        QTest::newRow("merge") << "merge"
                               << "Merge other into main";
        QTest::newRow("rebase") << "rebase"
                                << "Rebase main onto other";
        QTest::newRow("stash") << "stash"
                               << "Stash the changes in main?";
        QTest::newRow("new worktree") << "new worktree"
                                      << "New Worktree";
    }
    void everySheetIsTitledWithItsHeading() {
        QFETCH(QString, sheet);
        QFETCH(QString, title);
        SheetBench bench;
        bench.repo.git({"branch", "other"});
        bench.repo.write(QStringLiteral("a.txt"), "changed\n");
        bench.start();
        std::unique_ptr<QDialog> windowSheet;
        if (sheet == QLatin1String("merge"))
            QVERIFY(bench.open<QWidget>(BranchSheet::merge(QStringLiteral("other"))));
        else if (sheet == QLatin1String("rebase"))
            QVERIFY(bench.open<QWidget>(BranchSheet::rebase(QStringLiteral("other"))));
        else if (sheet == QLatin1String("stash"))
            windowSheet.reset(StashChangesSheet::dialog(bench.model.get(), bench.pane.get()));
        else
            windowSheet.reset(NewWorktreeSheet::dialog(bench.model.get(), std::nullopt, bench.pane.get()));
        QDialog* dialog = windowSheet ? windowSheet.get() : bench.dialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY2(dialog->windowTitle().startsWith(title), qPrintable(dialog->windowTitle()));
        QCOMPARE(dialog->windowTitle(), dialog->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text());
    }

    // Typed at once, a name goes into the field (a space included, which once pressed Cancel);
    // Return does nothing while Create is off and creates the branch once it is on.
    void typingAndReturnCreateABranch() {
        SheetBench bench;
        bench.start();
        auto* sheet = bench.open<NewBranchSheet>(
            BranchSheet::newBranch(QStringLiteral("main"), QStringLiteral("main")));
        QVERIFY(sheet);
        sheet->picker()->button(PlacePicker::Place::nowhere)->click();
        QDialog* dialog = bench.dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        sheet->nameField()->setFocus(); // the picker's click took it
        bench.pressReturn();
        QVERIFY(bench.dialog());
        QTest::keyClicks(dialog->focusWidget(), QStringLiteral("a b"));
        QVERIFY(bench.dialog());
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("a b"));
        sheet->nameField()->clear();
        QTest::keyClicks(dialog->focusWidget(), QStringLiteral("typed/at-once"));
        bench.grab(QStringLiteral("new-branch-sheet"));
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        QVERIFY(bench.closedAfter());
        QVERIFY(bench.localBranches().contains(QStringLiteral("typed/at-once")));
        // The window's keys work again at once: nobody else hands the focus back without a window manager.
        QTRY_COMPARE(QApplication::activeWindow(), bench.pane.get());
    }

    // An alert shown while a sheet is up keeps the keyboard, whichever window it blocks takes the
    // activation meanwhile (a window manager, or a request that lands late): Return reaches the alert,
    // and the keys go back to the sheet after it.
    void anAlertOverASheetKeepsTheKeyboard_data() {
        QTest::addColumn<bool>("overSheet"); // the alert's parent: the sheet, else the window
        QTest::addColumn<bool>("window");    // the window takes the activation, else the sheet
        QTest::newRow("the window's alert, the window activated") << false << true;
        QTest::newRow("the sheet's alert, the window activated") << true << true;
        QTest::newRow("the sheet's alert, the sheet activated") << true << false;
    }
    void anAlertOverASheetKeepsTheKeyboard() {
        QFETCH(bool, overSheet);
        QFETCH(bool, window);
        SheetBench bench;
        bench.start();
        QVERIFY(bench.open<NewBranchSheet>(
            BranchSheet::newBranch(QStringLiteral("main"), QStringLiteral("main"))));
        QDialog* sheet = bench.dialog();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QMessageBox alert(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok,
                          overSheet ? static_cast<QWidget*>(sheet) : bench.pane.get());
        preparePlainMessageBox(alert, QStringLiteral("Something went wrong"), QStringLiteral("fatal: no"));
        alert.show();
        QVERIFY(QTest::qWaitForWindowActive(&alert));

        (window ? static_cast<QWidget*>(bench.pane.get()) : sheet)->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &alert);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(alert.clickedButton(), alert.button(QMessageBox::Ok));
        QVERIFY(alert.isHidden());
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
    }

    void firstFieldSkipsButtonsAndHiddenFields() {
        QDialog dialog;
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        auto* hidden = new QLineEdit(&dialog);
        hidden->hide();
        auto* readOnly = new QPlainTextEdit(&dialog);
        readOnly->setReadOnly(true);
        auto* field = new QLineEdit(&dialog);
        auto* layout = new QVBoxLayout(&dialog);
        for (QWidget* each : {static_cast<QWidget*>(cancel), static_cast<QWidget*>(hidden),
                              static_cast<QWidget*>(readOnly), static_cast<QWidget*>(field)})
            layout->addWidget(each);
        QCOMPARE(DialogWindow::firstField(dialog), field);
        field->setEnabled(false);
        // No field: the read-only text is no field, but takes the focus before a button would.
        QCOMPARE(DialogWindow::firstField(dialog), readOnly);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        layout->addWidget(ok);
        ok->setDefault(true);
        QCOMPARE(DialogWindow::firstField(dialog), ok);
    }
};

CORVASK_WIDGETS_TEST_MAIN(SheetWindowsTest)
#include "test_sheet_windows.moc"
