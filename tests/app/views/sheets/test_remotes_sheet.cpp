#include "app/model/operation_status.h"
#include "app/ui/elided_label.h"
#include "app/views/sheets/done_button.h"
#include "app/views/sheets/remote_editor.h"
#include "app/views/sheets/remotes_sheet.h"
#include "sheet_fixture.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QLabel>
#include <QLineEdit>

using namespace corvask;
using namespace corvask::testing;

namespace {

RemotesSheet* openRemotes(SheetBench& bench) {
    auto* sheet = bench.open<RemotesSheet>(BranchSheet::remotes());
    bench.settleAll();
    return sheet;
}

QString remotesList(const SheetBench& bench) {
    return bench.git({"remote", "-v"});
}

// Runs the operation a press started and the reload after it.
void finish(SheetBench& bench) {
    QElapsedTimer waited;
    waited.start();
    while ((OperationStatus::of(*bench.model).operation() || testing::isRefreshing(*bench.model)) &&
           waited.elapsed() < 120000)
        QTest::qWait(10);
    bench.settleAll();
    settle(*bench.model);
    bench.settleAll();
}

QStringList shownTexts(QWidget* row) {
    QStringList texts;
    for (const QLabel* label : row->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class RemotesSheetTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void withoutRemotesAURLAloneAddsOrigin() {
        SheetBench bench;
        auto bare = bench.repo.addBareRemote(QStringLiteral("scratch"));
        bench.repo.git({"remote", "remove", "scratch"});
        bench.start();
        auto* sheet = openRemotes(bench);
        QVERIFY(sheet);
        QCOMPARE(sheet->remotes(), QList<Remote>());
        QCOMPARE(sheet->newNameField()->placeholderText(), QStringLiteral("origin"));
        QVERIFY(!sheet->addButton()->isEnabled());
        bench.grab(QStringLiteral("remotes-sheet-empty"));
        sheet->newURLField()->setText(QStringLiteral("  ") + bare->path() + QStringLiteral(" "));
        QVERIFY(sheet->addButton()->isEnabled());
        // Return in the field adds; the sheet stays, its buttons resting while git runs.
        QTest::keyClick(sheet->newURLField(), Qt::Key_Return);
        QVERIFY(sheet->busy());
        QVERIFY(!sheet->addButton()->isEnabled());
        QTest::keyClick(sheet->newURLField(), Qt::Key_Return);
        finish(bench);
        QVERIFY(!bench.closedAfter());
        QVERIFY(!sheet->busy());
        QCOMPARE(bench.git({"remote", "get-url", "origin"}), bare->path());
        QCOMPARE(sheet->remotes()->size(), 1);
        QVERIFY(sheet->newURLField()->text().isEmpty());
        QCOMPARE(sheet->newNameField()->placeholderText(), QStringLiteral("name"));
        // With a remote listed a URL alone no longer names one; a blank name counts as none.
        sheet->newURLField()->setText(QStringLiteral("/elsewhere"));
        sheet->newNameField()->setText(QStringLiteral("   "));
        QVERIFY(!sheet->addButton()->isEnabled());
    }

    void rowsMaskPasswordsAndNamesStartingWithADashWork() {
        SheetBench bench;
        bench.repo.git({"remote", "add", "--", "-foo", "/tmp/nowhere.git"});
        bench.repo.git({"remote", "add", "secret", "https://user:token@host/x"});
        bench.repo.git({"remote", "set-url", "--push", "secret", "https://user:token@host/push"});
        bench.start();
        auto* sheet = openRemotes(bench);
        QCOMPARE(sheet->remotes()->size(), 2);
        const QStringList secret = shownTexts(sheet->row("secret"));
        QVERIFY(secret.contains("https://user:***@host/x"));
        QVERIFY(secret.contains("push: https://user:***@host/push"));
        QVERIFY(!secret.join(' ').contains("token"));
        QVERIFY(!shownTexts(sheet->row("-foo")).join(' ').contains("push: "));
        // The fetch URL can be selected, and what it gives is the masked text.
        auto* fetch = sheet->row("secret")->findChild<QLabel*>(QStringLiteral("fetchURL"));
        QVERIFY(fetch->textInteractionFlags() & Qt::TextSelectableByMouse);
        fetch->setSelection(0, int(fetch->text().size()));
        QCOMPARE(fetch->selectedText(), QStringLiteral("https://user:***@host/x"));
        QVERIFY(
            !(sheet->row("secret")->findChild<QLabel*>(QStringLiteral("pushURL"))->textInteractionFlags() &
              Qt::TextSelectableByMouse));
        bench.grab(QStringLiteral("remotes-sheet"));

        // The editor alone holds the real URL.
        sheet->rowButton("secret", "Edit")->click();
        QCOMPARE(sheet->editor()->urlField()->text(), QStringLiteral("https://user:token@host/x"));
        sheet->editor()->cancelButton()->click();
        QCOMPARE(sheet->editing(), std::nullopt);

        // Removing takes two presses on the same row.
        sheet->rowButton("-foo", "Remove…")->click();
        QVERIFY(shownTexts(sheet->row("-foo")).contains("Remove -foo and its remote branches?"));
        QVERIFY(sheet->rowButton("secret", "Fetch"));
        bench.grab(QStringLiteral("remotes-sheet-removing"));
        sheet->rowButton("-foo", "Cancel")->click();
        QCOMPARE(sheet->removing(), std::nullopt);
        QVERIFY(remotesList(bench).contains("-foo"));
        sheet->rowButton("-foo", "Remove…")->click();
        sheet->rowButton("-foo", "Remove")->click();
        finish(bench);
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(), std::nullopt);
        QVERIFY(!remotesList(bench).contains("-foo"));
        QCOMPARE(sheet->remotes()->size(), 1);
        QCOMPARE(sheet->removing(), std::nullopt);
    }

    void editingChangesTheURLThenTheNameAndAFailureKeepsTheEditor() {
        SheetBench bench;
        auto bare = bench.repo.addBareRemote();
        bench.repo.git({"remote", "add", "taken", "/tmp/taken.git"});
        bench.start();
        auto* sheet = openRemotes(bench);
        sheet->rowButton("origin", "Edit")->click();
        RemoteEditor* editor = sheet->editor();
        QVERIFY(editor);
        bench.grab(QStringLiteral("remotes-sheet-editing"));
        // A rename onto a taken name fails after the URL was set; the editor keeps the user's text.
        editor->urlField()->setText(QStringLiteral("/tmp/moved.git"));
        editor->nameField()->setText(QStringLiteral("taken"));
        editor->saveButton()->click();
        QVERIFY(!editor->saveButton()->isEnabled());
        QVERIFY(!sheet->rowButton("taken", "Fetch")->isEnabled());
        QVERIFY(!sheet->rowButton("taken", "Remove…")->isEnabled());
        finish(bench);
        QVERIFY(editor->saveButton()->isEnabled());
        QVERIFY(OperationStatus::of(*bench.model).errorMessage());
        QCOMPARE(sheet->editor(), editor);
        QCOMPARE(editor->nameField()->text(), QStringLiteral("taken"));
        QCOMPARE(bench.git({"remote", "get-url", "origin"}), QStringLiteral("/tmp/moved.git"));

        OperationStatus::of(*bench.model).dismissErrorMessage();
        editor->nameField()->setText(QStringLiteral(" upstream "));
        editor->urlField()->setText(bare->path());
        QTest::keyClick(editor->nameField(), Qt::Key_Enter, Qt::KeypadModifier);
        finish(bench);
        QVERIFY(!bench.closedAfter());
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(), std::nullopt);
        QCOMPARE(sheet->editing(), std::nullopt);
        QCOMPARE(bench.git({"remote", "get-url", "upstream"}), bare->path());
        QVERIFY(sheet->row("upstream"));

        // Fetch leaves the list and the rows as they are.
        const auto before = sheet->remotes();
        sheet->rowButton("upstream", "Fetch")->click();
        QVERIFY(!sheet->rowButton("upstream", "Fetch")->isEnabled());
        finish(bench);
        QVERIFY(sheet->rowButton("upstream", "Fetch")->isEnabled());
        QCOMPARE(sheet->remotes(), before);
        QCOMPARE(OperationStatus::of(*bench.model).notice(), QStringLiteral("Fetched upstream."));

        sheet->doneButton()->button()->click();
        QVERIFY(bench.closedAfter());
    }
};

CORVASK_WIDGETS_TEST_MAIN(RemotesSheetTest)
#include "test_remotes_sheet.moc"
