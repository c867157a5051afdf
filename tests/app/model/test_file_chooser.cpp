/*
 * Checks that choosing a file suspends the calling coroutine until the dialog ends, by acceptance,
 * rejection or destruction of its window. The choose coroutine copies the outcome into an Answer
 * that the test watches while the event loop runs.
 */
#include "app/model/file_chooser.h"
#include "support/widgets_test_main.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace corvask;

namespace {

struct Answer {
    bool arrived = false;
    std::optional<QUrl> url;
};

QCoro::Task<> choose(DialogFileChooser& chooser, Answer* answer) {
    QCoro::Task<std::optional<QUrl>> choosing =
        chooser.chooseFile(QString::fromUtf8("Apply"), QString::fromUtf8("Pick a patch"));
    answer->url = co_await choosing;
    // Set after url, so a true flag means the result is final; it also tells a cancel, which
    // leaves url empty, from no answer yet.
    answer->arrived = true;
}

} // namespace

class FileChooserTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The panel is awaited, not run in a loop of its own: the caller goes on at once, and the
    // answer arrives when the panel closes, or as a cancel when its window goes first.
    void thePanelIsAwaited_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("accepted") << QStringLiteral("accept");
        QTest::newRow("rejected") << QStringLiteral("reject");
        QTest::newRow("window closed") << QStringLiteral("destroy");
    }
    void thePanelIsAwaited() {
        QFETCH(QString, ending);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("fix.patch"));
        QFile(file).open(QIODevice::WriteOnly);
        auto* window = new QWidget;
        window->show();
        DialogFileChooser chooser(window);
        Answer answer;
        QCoro::Task<> task = choose(chooser, &answer);
        // The coroutine has already run up to its first suspension, so the dialog exists below,
        // but no answer may have come yet.
        QVERIFY(!answer.arrived);
        auto* dialog = window->findChild<QFileDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        if (ending == QStringLiteral("accept")) {
            dialog->selectFile(file);
            dialog->accept();
        } else if (ending == QStringLiteral("reject")) {
            dialog->reject();
        } else {
            // Destroys the dialog too, as a child of the window. Clearing the pointer makes the
            // final delete do nothing instead of freeing the window twice.
            delete window;
            window = nullptr;
        }
        QTRY_VERIFY(answer.arrived);
        QCOMPARE(answer.url, ending == QStringLiteral("accept") ? std::optional(QUrl::fromLocalFile(file))
                                                                : std::nullopt);
        delete window;
    }
};

CORVASK_WIDGETS_TEST_MAIN(FileChooserTest)
#include "test_file_chooser.moc"
