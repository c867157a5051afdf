/*
 * Opens each kind of file panel, folder panel and alert from a coroutine, ends it in a given way
 * and checks the text the coroutine gives back. Small helper coroutines turn the differing results
 * into a string, and record() stores that string where the test can see it. One table pairs a
 * helper with an ending and the expected text, and one test body runs all rows. Control must
 * return to the test while the dialog is open, and the answer must come later, from the event
 * loop.
 */
#include "app/platform/file_chooser.h"
#include "app/platform/folder_chooser.h"
#include "app/ui/alerts.h"
#include "support/widgets_test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace corvask;

namespace {

// What a panel or alert answered, written out so rows of every kind compare alike.
struct Answer {
    // Kept apart from the text, so that an answer that has not come differs from an empty one.
    bool arrived = false;
    QString text;
};

using Asking = std::function<QCoro::Task<QString>(QWidget* window, QString folder)>;

// Calling it runs the code up to the first co_await, so the panel is already open when the caller
// gets the task. The chooser lives in the coroutine's frame and so lasts until the answer is in.
QCoro::Task<QString> chosenFile(QWidget* window, QString) {
    DialogFileChooser chooser(window);
    QCoro::Task<std::optional<QUrl>> choosing =
        chooser.chooseFile(QString::fromUtf8("Apply"), QString::fromUtf8("Pick a patch"));
    const std::optional<QUrl> url = co_await choosing;
    // Only the file name is compared, because the temporary folder's path differs from run to run.
    co_return url ? QFileInfo(url->toLocalFile()).fileName() : QString::fromUtf8("none");
}

QCoro::Task<QString> chosenSaveLocation(QWidget* window, QString) {
    DialogFileChooser chooser(window);
    // The suggested name is also the expected answer, as the test accepts the panel without typing
    // anything.
    QCoro::Task<std::optional<QUrl>> choosing =
        chooser.chooseSaveLocation(QString::fromUtf8("new.patch"), QString::fromUtf8("Save it"));
    const std::optional<QUrl> url = co_await choosing;
    co_return url ? QFileInfo(url->toLocalFile()).fileName() : QString::fromUtf8("none");
}

QCoro::Task<QString> chosenFolder(QWidget* window, QString folder) {
    DialogFolderChooser chooser(window);
    QCoro::Task<std::optional<QString>> choosing =
        chooser.chooseFolder({QString::fromUtf8("Pick"), QString::fromUtf8("Open"), false});
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen) co_return QString::fromUtf8("none");
    // Cleaning both paths removes differences such as a trailing slash. Another folder is returned
    // in full, so a failed comparison shows which one was chosen.
    co_return QDir::cleanPath(*chosen) == QDir::cleanPath(folder) ? QString::fromUtf8("the folder") : *chosen;
}

QCoro::Task<QString> askedChoice(QWidget* window, QString) {
    MessageBoxAlerts alerts(window);
    QCoro::Task<int> asking = alerts.askOpen(QString::fromUtf8("Close it?"), QString::fromUtf8("It stops."),
                                             {QString::fromUtf8("Close"), QString::fromUtf8("Cancel")});
    // The result is an index into the button list above: 0 for Close, 1 for Cancel, and -1 when
    // the window went away first.
    const int choice = co_await asking;
    co_return QString::number(choice);
}

QCoro::Task<QString> informed(QWidget* window, QString) {
    MessageBoxAlerts alerts(window);
    QCoro::Task<> informing = alerts.informOpen(QString::fromUtf8("Done"), QString::fromUtf8("All of it."));
    co_await informing;
    // There is no result to pass on, so "seen" only proves that the wait ended.
    co_return QString::fromUtf8("seen");
}

// The first three parameters are copied into the coroutine's frame and outlive the call. The
// answer is only pointed to, so it must still exist when the coroutine resumes.
QCoro::Task<> record(Asking asking, QWidget* window, QString folder, Answer* answer) {
    QCoro::Task<QString> task = asking(window, folder);
    answer->text = co_await task;
    // Set last, so whoever sees the flag can already read the text.
    answer->arrived = true;
}

} // namespace

class DialogAnswerTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The panels and alerts are opened and awaited, never run in a loop of their own: the caller
    // goes on at once, the answer is read as the dialog closes, a window closed first answers as a
    // cancel, and no dialog is left behind.
    void dialogsAreAwaited_data() {
        QTest::addColumn<Asking>("asking");
        // The ending is a keyword that the test body turns into an action. A word it does not know
        // falls through to closing the window, so a misspelt one would test that instead.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file accepted")
            << Asking(chosenFile) << QStringLiteral("accept file") << QStringLiteral("fix.patch");
        QTest::newRow("file rejected")
            << Asking(chosenFile) << QStringLiteral("reject") << QStringLiteral("none");
        QTest::newRow("file, window closed")
            << Asking(chosenFile) << QStringLiteral("close window") << QStringLiteral("none");
        QTest::newRow("save location accepted")
            << Asking(chosenSaveLocation) << QStringLiteral("accept") << QStringLiteral("new.patch");
        QTest::newRow("folder accepted")
            << Asking(chosenFolder) << QStringLiteral("accept folder") << QStringLiteral("the folder");
        QTest::newRow("folder, window closed")
            << Asking(chosenFolder) << QStringLiteral("close window") << QStringLiteral("none");
        QTest::newRow("alert, first button")
            << Asking(askedChoice) << QStringLiteral("click Close") << QStringLiteral("0");
        QTest::newRow("alert, Escape")
            << Asking(askedChoice) << QStringLiteral("escape") << QStringLiteral("1");
        // Destroying the window presses no button, so the answer is -1 and not the index of Cancel
        // that Escape gives in the row above.
        QTest::newRow("alert, window closed")
            << Asking(askedChoice) << QStringLiteral("close window") << QStringLiteral("-1");
        QTest::newRow("message seen")
            << Asking(informed) << QStringLiteral("accept") << QStringLiteral("seen");
        // The same text as when accepted: a caller waiting on a message must go on even if its
        // window is gone.
        QTest::newRow("message, window closed")
            << Asking(informed) << QStringLiteral("close window") << QStringLiteral("seen");
    }
    void dialogsAreAwaited() {
        QFETCH(Asking, asking);
        QFETCH(QString, ending);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("fix.patch"));
        // Creates an empty file for the panel to select. The temporary QFile closes it again at
        // the end of the statement.
        QFile(file).open(QIODevice::WriteOnly);
        // Held by pointer so that a row can destroy the window while its dialog is open.
        auto window = std::make_unique<QWidget>();
        window->show();
        Answer answer;
        QCoro::Task<> task = record(asking, window.get(), folder.path(), &answer);
        // Must be checked before the event loop runs: it shows that the call came back with the
        // dialog still unanswered.
        QVERIFY(!answer.arrived);
        // A QPointer turns null when the dialog is deleted, which the last check relies on. The
        // search also demands that the dialog is a child of the window.
        QPointer<QDialog> dialog = window->findChild<QDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // Null in the alert rows. It is used only under the two endings that belong to file and
        // folder panels.
        auto* files = qobject_cast<QFileDialog*>(dialog.data());
        if (ending == QStringLiteral("accept file")) {
            files->selectFile(file);
            dialog->accept();
        } else if (ending == QStringLiteral("accept folder")) {
            files->setDirectory(folder.path());
            files->selectFile(folder.path());
            dialog->accept();
        } else if (ending == QStringLiteral("accept")) {
            dialog->accept();
        } else if (ending == QStringLiteral("reject")) {
            dialog->reject();
        } else if (ending == QStringLiteral("escape")) {
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        } else if (ending == QStringLiteral("click Close")) {
            // The button is found by its label, so the row does not depend on the order in which
            // the box lays its buttons out.
            for (QAbstractButton* button : qobject_cast<QMessageBox*>(dialog.data())->buttons())
                if (button->text() == QStringLiteral("Close")) button->click();
        } else {
            // Qt deletes children with their parent, so the dialog goes too. The coroutine's
            // window pointer dangles from here on, and the helpers above must not use it after
            // their co_await.
            window.reset();
        }
        // Not inside the dialog's own signal: the caller resumes from the event loop.
        QVERIFY(!answer.arrived);
        QTRY_VERIFY(answer.arrived);
        QCOMPARE(answer.text, expected);
        // Retried, since the dialog may be deleted a little later than the answer arrives.
        QTRY_VERIFY(!dialog);
    }
};

CORVASK_WIDGETS_TEST_MAIN(DialogAnswerTest)
#include "test_dialog_answer.moc"
