#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_output_announcer.h"
#include "app/terminal/terminal_view.h"
#include "support/widgets_test_main.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QScrollBar>
#include <cmath>

using namespace corvask;

namespace {

std::unique_ptr<TerminalView> shownView(int columns, int rows) {
    auto view = std::make_unique<TerminalView>(new TerminalEmulator);
    view->emulator()->setParent(view.get());
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(14);
    view->setTerminalFont(font);
    const QSizeF cell = view->cellSize();
    view->resize(int(std::ceil(columns * cell.width())) + view->verticalScrollBar()->sizeHint().width() + 1,
                 int(std::ceil(rows * cell.height())) + 1);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// What a terminal view tells assistive technology of its output, and when.
struct Announcements {
    struct Heard {
        int position;
        QString text;
        qint64 atMs;
    };
    QList<Heard> heard;
    QElapsedTimer clock;

    explicit Announcements(TerminalView& view) {
        clock.start();
        auto* announcer = view.findChild<TerminalOutputAnnouncer*>();
        QObject::connect(announcer, &TerminalOutputAnnouncer::announced, announcer,
                         [this](int position, const QString& text) {
                             heard.append({position, text, clock.elapsed()});
                         });
    }
};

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

    void outputIsAnnouncedAsTheTextItAdds_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("added");
        QTest::newRow("first output") << ""
                                      << "$ "
                                      << "$ ";
        QTest::newRow("nothing new") << "a\n$ "
                                     << "a\n$ "
                                     << "";
        QTest::newRow("typed at the prompt") << "a\n$ "
                                             << "a\n$ ls"
                                             << "ls";
        QTest::newRow("output below the prompt") << "$ "
                                                 << "$ ls\nfile\n$ "
                                                 << "ls\nfile\n$ ";
        QTest::newRow("scrolled by one") << "a\nb\n$ "
                                         << "b\n$ x\n$ "
                                         << "x\n$ ";
        QTest::newRow("scrolled past all") << "a\nb\n$ "
                                           << "c\nd\n$ "
                                           << "c\nd\n$ ";
        QTest::newRow("blank lines stay") << "\n\n$ "
                                          << "\n$ ok\n$ "
                                          << "ok\n$ ";
        QTest::newRow("redrawn in place") << "foo\nbar"
                                          << "baz\nqux"
                                          << "baz\nqux";
        // The prompt drawn anew on a cleared screen is what it now shows.
        QTest::newRow("cleared") << "a\nb\n$ "
                                 << "$ "
                                 << "$ ";
    }

    void outputIsAnnouncedAsTheTextItAdds() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, added);
        QCOMPARE(after.mid(TerminalOutputAnnouncer::changeStart(before, after)), added);
    }

    void outputIsAnnouncedOnceAnInterval() {
        auto view = shownView(20, 3);
        Announcements announcements(*view);
        view->emulator()->feed("$ ");
        QTRY_COMPARE(announcements.heard.size(), 1);
        QCOMPARE(announcements.heard[0].text, QStringLiteral("$ "));

        // A stream of output in pieces is told in few announcements, never closer than the interval,
        // and together they say the lines that are new.
        for (int line = 1; line <= 40; ++line) {
            view->emulator()->feed("out " + QByteArray::number(line) + "\r\n");
            QTest::qWait(20);
        }
        view->emulator()->feed("$ ");
        // The output is parsed off the main thread, so an announcement may fall anywhere in it, even
        // within a line: what counts is that the last line is told, and the last announcement ends at
        // the prompt.
        const auto toldSoFar = [&] {
            QString told;
            for (qsizetype index = 1; index < announcements.heard.size(); ++index)
                told += announcements.heard[index].text;
            return told;
        };
        QTRY_VERIFY2(announcements.heard.size() > 1 &&
                         announcements.heard.last().text.endsWith(QStringLiteral("$ ")) &&
                         toldSoFar().contains(QStringLiteral("out 40")),
                     qPrintable(toldSoFar()));
        const qsizetype told = announcements.heard.size() - 1;
        // Few: no two closer than the interval (below), however long a slow machine takes over the stream.
        QVERIFY2(told >= 1, qPrintable(QString::number(told)));
        for (qsizetype index = 1; index < announcements.heard.size(); ++index)
            QVERIFY(announcements.heard[index].atMs - announcements.heard[index - 1].atMs >=
                    TerminalOutputAnnouncer::intervalMs - 20);
        QCOMPARE(textOf(*view)->text(announcements.heard.last().position, -1),
                 announcements.heard.last().text);

        // Showing another terminal is not output.
        const qsizetype heard = announcements.heard.size();
        auto* other = new TerminalEmulator;
        other->setParent(view.get());
        other->feed("other screen\r\n$ ");
        view->setEmulator(other);
        QTest::qWait(TerminalOutputAnnouncer::intervalMs * 2);
        QCOMPARE(announcements.heard.size(), heard);
        other->feed("typed");
        QTRY_COMPARE(announcements.heard.size(), heard + 1);
        QCOMPARE(announcements.heard.last().text, QStringLiteral("typed"));
    }
};

CORVASK_WIDGETS_TEST_MAIN(TerminalViewAccessibleTest)
#include "test_terminal_view_accessible.moc"
