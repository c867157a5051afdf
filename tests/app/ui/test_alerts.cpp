#include "app/ui/alerts.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace corvask;

namespace {

// The lines the label's text is drawn in at the label's width.
QStringList shownLines(const QLabel& label) {
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label.font());
    document.setPlainText(label.text());
    document.setTextWidth(label.contentsRect().width());
    document.size(); // lays it out
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines.append(block.text().mid(line.textStart(), line.textLength()).trimmed());
        }
    return lines;
}

} // namespace

class AlertsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // git refuses a repository another user owns and gives the command that would trust it: the alert
    // shows that command on one line, path and all, and its text can be selected to copy it whole.
    void theCommandGitGivesReadsOnOneLine() {
        const QString path = QStringLiteral("/home/someone/src/projects/a/deep/folder/of/work");
        const QString command = QStringLiteral("git config --global --add safe.directory ") + path;
        const QString informative =
            path + QStringLiteral("\n\ndetected dubious ownership in repository at '") + path +
            QStringLiteral("'\nTo add an exception for this directory, call:\n\n\t") + command;
        QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
        preparePlainMessageBox(box, QStringLiteral("Git cannot open this folder"), informative);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(label);
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        const QStringList lines = shownLines(*label);
        QVERIFY2(lines.contains(command), qPrintable(lines.join(QStringLiteral(" | "))));
        QVERIFY(box.rect().contains(QRect(label->mapTo(&box, QPoint()), label->size())));
        QVERIFY(testing::saveGrab(box, QStringLiteral("alert-safe-directory.png")));
    }
};

CORVASK_WIDGETS_TEST_MAIN(AlertsTest)
#include "test_alerts.moc"
