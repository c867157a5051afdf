#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_view.h"
#include "support/widgets_test_main.h"

#include <QAccessible>
#include <QScrollBar>
#include <cmath>

using namespace corvask;

namespace {

std::unique_ptr<TerminalView> shownView(int columns, int rows) {
    auto view = std::make_unique<TerminalView>(new TerminalEmulator);
    view->emulator()->setParent(view.get());
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    view->setTerminalFont(font);
    const QSizeF cell = view->cellSize();
    view->resize(int(std::ceil(columns * cell.width())) + view->verticalScrollBar()->sizeHint().width() + 1,
                 int(std::ceil(rows * cell.height())) + 1);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

QAccessibleTextInterface* textOf(TerminalView& view) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&view);
    return access ? access->textInterface() : nullptr;
}

} // namespace

class TerminalViewAccessibleTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void theRowsInViewAreItsText() {
        auto view = shownView(10, 4);
        QCOMPARE(QAccessible::queryAccessibleInterface(view.get())->role(), QAccessible::Terminal);
        QAccessibleTextInterface* text = textOf(*view);
        QVERIFY(text);
        // A soft-wrapped row runs on; blanks at a row's end say nothing, but the cursor's are kept.
        view->emulator()->feed("0123456789abcdef\r\nls   \r\n$ ");
        QCoreApplication::processEvents();
        QCOMPARE(text->text(0, -1), QStringLiteral("0123456789abcdef\nls\n$ "));
        QCOMPARE(text->characterCount(), 22);
        QCOMPARE(text->cursorPosition(), 22);

        // Offsets and cells map both ways.
        const QSizeF cell = view->cellSize();
        const QRect a = text->characterRect(10);
        QCOMPARE(view->viewport()->mapFromGlobal(a.topLeft()), QPoint(0, int(cell.height())));
        const QPoint s =
            view->viewport()->mapToGlobal(QPointF(1.5 * cell.width(), 2.5 * cell.height()).toPoint());
        QCOMPARE(text->offsetAtPoint(s), 18);
        QCOMPARE(text->text(17, 19), QStringLiteral("ls"));

        // Wide characters take two cells but one offset.
        view->emulator()->feed("\u6f22\u5b57 ok");
        QCoreApplication::processEvents();
        QVERIFY(text->text(0, -1).endsWith(QStringLiteral("$ \u6f22\u5b57 ok")));
        const QRect ok = text->characterRect(text->characterCount() - 2);
        QCOMPARE(view->viewport()->mapFromGlobal(ok.topLeft()).x(), int(7 * cell.width()));
    }

    void scrolledBackItReadsWhatIsShown() {
        auto view = shownView(20, 3);
        for (int i = 1; i <= 10; ++i)
            view->emulator()->feed("line " + QByteArray::number(i) + "\r\n");
        view->emulator()->feed("prompt$ ");
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
        view->scrollToBottom();
        QCOMPARE(textOf(*view)->text(0, -1), QStringLiteral("line 9\nline 10\nprompt$ "));
        view->verticalScrollBar()->setValue(0);
        QCOMPARE(textOf(*view)->text(0, -1), QStringLiteral("line 1\nline 2\nline 3"));
        // The cursor is out of view: it reads as the end.
        QCOMPARE(textOf(*view)->cursorPosition(), textOf(*view)->characterCount());
    }
};

CORVASK_WIDGETS_TEST_MAIN(TerminalViewAccessibleTest)
#include "test_terminal_view_accessible.moc"
