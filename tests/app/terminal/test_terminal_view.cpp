/*
 * Drives terminal views and their emulators and checks both directions: the bytes a view sends to
 * its program, and the text, selection and pixels it shows. Many slots build a view with
 * `shownView`, feed it escape sequences in place of a program's output and catch its answers with
 * `bytesOf`; others run a real bash. Text fed to an emulator can be read at once, while the scroll
 * bar, the grid size and the picture follow with later events. That is why slots handle events, or
 * wait with the QTRY macros, before they look at those.
 */
#include "app/sessions/agent_terminal_view.h"
#include "app/terminal/terminal_find_bar.h"
#include "app/terminal/terminal_view.h"
#include "kit/terminalstyle/terminal_colors.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

using namespace corvask;
using corvask::testing::artefactPath;

namespace {

// A view of a fixed number of cells, shown so that it paints and takes focus. Without a terminal of
// its own it gets one that is its child, so that the two go together.
std::unique_ptr<TerminalView> shownView(int columns, int rows, TerminalEmulator* terminal = nullptr) {
    // A terminal passed in stays the caller's and gets no new parent, so it can outlive the view
    // or be shown by two views at once.
    auto view = std::make_unique<TerminalView>(terminal ? terminal : new TerminalEmulator);
    if (!terminal) view->emulator()->setParent(view.get());
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(14);
    view->setTerminalFont(font);
    // Read only after the font is set, because the size of a cell follows from it.
    const QSizeF cell = view->cellSize();
    const int scrollBar = view->verticalScrollBar()->sizeHint().width();
    // Cells can have fractional sizes, so the total is rounded up and gets a spare pixel, or the
    // last column or row could be lost. Forty cells 8.43 wide come to 337.2, which gives 338 plus
    // the scroll bar plus 1.
    view->resize(static_cast<int>(std::ceil(columns * cell.width())) + scrollBar + 1,
                 static_cast<int>(std::ceil(rows * cell.height())) + 1);
    view->show();
    view->activateWindow();
    view->setFocus();
    // Handles the events that showing and resizing left waiting, so that the caller starts with a
    // settled view.
    QCoreApplication::processEvents();
    return view;
}

// Everything the view sends to its program while `action` runs (no program needed).
QByteArray bytesOf(TerminalView& view, const std::function<void()>& action) {
    QByteArray sent;
    // This replaces a hook the caller may have set on the same emulator, and none is left
    // afterwards.
    view.emulator()->setWriteHook([&](const QByteArray& chunk) { sent += chunk; });
    action();
    // The hook refers to the local `sent`, so it has to go before the function returns.
    view.emulator()->setWriteHook({});
    return sent;
}

// The point is in the viewport's coordinates, with row and column counted from 0. With cells of 8
// by 16, row 2 and column 3 give (28, 40).
QPoint cellCentre(const TerminalView& view, int row, int column) {
    const QSizeF cell = view.cellSize();
    return QPointF((column + 0.5) * cell.width(), (row + 0.5) * cell.height()).toPoint();
}

// The left edge of a cell, half way down.
QPoint cellStart(const TerminalView& view, int row, int column) {
    // The extra pixel keeps rounding from landing in the cell before. Column 3 of cells 8.4 wide
    // starts at 25.2, which would round to 25, still inside column 2; with the pixel it becomes
    // 26.
    const QSizeF cell = view.cellSize();
    return QPointF(column * cell.width() + 1, (row + 0.5) * cell.height()).toPoint();
}

// `buttons` is what is held down once the event has happened and `button` the one that changed, so
// a release passes NoButton for the first and keeps the default for the second. The order of the
// two is the reverse of QMouseEvent's.
void mouse(TerminalView& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons, modifiers);
    // sendEvent returns once the event is handled, so callers can check its effect straight away.
    QApplication::sendEvent(view.viewport(), &event);
}

// A result of one element means the whole picture is flat, which is how a view without a terminal
// is checked.
QSet<QRgb> coloursOf(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

// One move goes straight to the end. It names no button as its cause, only the left one as held,
// which is what a real move during a drag looks like.
void drag(TerminalView& view, QPoint from, QPoint to) {
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, to, Qt::LeftButton, Qt::NoModifier, Qt::NoButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Where a glyph with blank cells around it left its ink. It is looked for a cell beyond its own cell on
// every side, so a glyph drawn beside the cell the view reckons with is still found.
QRect inkAround(const QImage& image, const QRectF& cell, const QColor& background) {
    // For a glyph in column 4 the window covers columns 3 to 5, so glyphs in columns 2 and 6 stay
    // out. Cutting it to the image keeps `pixel` from being asked for points outside, as with a
    // glyph in the last column.
    const QRect window =
        cell.adjusted(-cell.width(), -cell.height(), cell.width(), cell.height()).toAlignedRect() &
        image.rect();
    // A null rectangle joined with another gives the other, so the first pixel found sets the
    // bounds. Without any ink the result stays empty.
    QRect ink;
    // QRect's `bottom` and `right` are the last row and column inside it, hence `<=`.
    for (int y = window.top(); y <= window.bottom(); ++y)
        for (int x = window.left(); x <= window.right(); ++x)
            if (image.pixel(x, y) != background.rgb()) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The bounds of every pixel of exactly this colour.
QRect areaOf(const QImage& image, const QColor& color) {
    // Softened edges of another shade don't count, and separate patches come back as one rectangle
    // with the gap between them. If the colour is missing the result is empty: `contains` then
    // fails, but `!intersects` holds, so callers check `contains` first.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color.rgb()) area |= QRect(x, y, 1, 1);
    return area;
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The event is only counted: returning false lets it go on to the widget, which paints as
        // usual.
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

// Slots share no view and no terminal, so each can be run alone. QTest calls a slot ending in
// `_data` first and then runs its namesake once for each row.
class TerminalViewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // `text` is what the key event carries and `bytes` what must reach the program. The two often
    // differ, and empty `bytes` mean that the view keeps the key to itself.
    void keysSendXtermSequences_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                  alt = Qt::AltModifier;
        QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << QByteArray("a");
        QTest::newRow("shifted letter") << int(Qt::Key_A) << shift << "A" << QByteArray("A");
        QTest::newRow("non-ASCII") << int(Qt::Key_Eacute) << none << QString::fromUtf8("\xc3\xa9")
                                   << QByteArray("\xc3\xa9");
        QTest::newRow("return") << int(Qt::Key_Return) << none << "\r" << QByteArray("\r");
        QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << QByteArray("\t");
        // Shift is part of what makes this key a back tab, so it adds no modifier number to the
        // sequence.
        QTest::newRow("back tab") << int(Qt::Key_Backtab) << shift << "" << QByteArray("\x1b[Z");
        // The event carries a backspace (0x08), but the program has to get DEL (0x7f).
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b" << QByteArray("\x7f");
        QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << QByteArray("\x1b");
        QTest::newRow("up") << int(Qt::Key_Up) << none << "" << QByteArray("\x1b[A");
        // The modifier number is 1 plus 1 for shift, 2 for alt and 4 for ctrl: ctrl gives 5, shift
        // 2 and alt 3. The 1 before it fills the first parameter, which the plain form leaves out.
        QTest::newRow("ctrl up") << int(Qt::Key_Up) << ctrl << "" << QByteArray("\x1b[1;5A");
        QTest::newRow("shift right") << int(Qt::Key_Right) << shift << "" << QByteArray("\x1b[1;2C");
        QTest::newRow("alt left") << int(Qt::Key_Left) << alt << "" << QByteArray("\x1b[1;3D");
        QTest::newRow("home") << int(Qt::Key_Home) << none << "" << QByteArray("\x1b[H");
        QTest::newRow("end") << int(Qt::Key_End) << none << "" << QByteArray("\x1b[F");
        QTest::newRow("ctrl end") << int(Qt::Key_End) << ctrl << "" << QByteArray("\x1b[1;5F");
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << "" << QByteArray("\x1b[5~");
        // Keys whose sequence ends in `~` already have a number, so the modifier comes second: 6
        // for the key, 5 for ctrl.
        QTest::newRow("ctrl page down") << int(Qt::Key_PageDown) << ctrl << "" << QByteArray("\x1b[6;5~");
        QTest::newRow("insert") << int(Qt::Key_Insert) << none << "" << QByteArray("\x1b[2~");
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << "" << QByteArray("\x1b[3~");
        // F1 has the short `ESC O` form, while F5 and F12 below use a number and `~`.
        QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << QByteArray("\x1bOP");
        QTest::newRow("F5") << int(Qt::Key_F5) << none << "" << QByteArray("\x1b[15~");
        QTest::newRow("shift F5") << int(Qt::Key_F5) << shift << "" << QByteArray("\x1b[15;2~");
        QTest::newRow("F12") << int(Qt::Key_F12) << none << "" << QByteArray("\x1b[24~");
        QTest::newRow("ctrl c") << int(Qt::Key_C) << ctrl << "\x03" << QByteArray("\x03");
        // With no text in the event the byte has to come from the key: D is 0x44, and its low five
        // bits are 0x04.
        QTest::newRow("ctrl d without text") << int(Qt::Key_D) << ctrl << "" << QByteArray("\x04");
        QTest::newRow("ctrl r") << int(Qt::Key_R) << ctrl << "\x12" << QByteArray("\x12");
        // The same rule covers more than letters: `[` is 0x5b, whose low five bits are 0x1b, the
        // escape byte.
        QTest::newRow("ctrl [") << int(Qt::Key_BracketLeft) << ctrl << "\x1b" << QByteArray("\x1b");
        QTest::newRow("ctrl i") << int(Qt::Key_I) << ctrl << "\t" << QByteArray("\t");
        QTest::newRow("ctrl j") << int(Qt::Key_J) << ctrl << "\n" << QByteArray("\n");
        // Built from a length and a character, because a QByteArray made from the literal "\0"
        // would be empty.
        QTest::newRow("ctrl space") << int(Qt::Key_Space) << ctrl << "" << QByteArray(1, '\0');
        // X is 0x58, so ctrl makes it 0x18, and alt puts an escape in front.
        QTest::newRow("ctrl alt x") << int(Qt::Key_X) << (ctrl | alt) << "" << QByteArray("\x1b\x18");
        // A dot has no control code, so its text goes out unchanged.
        QTest::newRow("ctrl dot") << int(Qt::Key_Period) << ctrl << "." << QByteArray(".");
        // The literal is split because a hex escape takes in every hex digit that follows: "\x1bb"
        // would be read as one number. The dot in "alt dot" is no hex digit and needs no split.
        QTest::newRow("alt b") << int(Qt::Key_B) << alt << "b"
                               << QByteArray("\x1b"
                                             "b");
        // Shift already shows in the capital letter, so only alt adds something, the escape in
        // front.
        QTest::newRow("alt shift b") << int(Qt::Key_B) << (alt | shift) << "B"
                                     << QByteArray("\x1b"
                                                   "B");
        QTest::newRow("alt dot") << int(Qt::Key_Period) << alt << "." << QByteArray("\x1b.");
        // Ctrl alone sends 0x03. With shift the key copies instead, and nothing may reach the
        // program even though the event carries the same text.
        QTest::newRow("ctrl shift c copies") << int(Qt::Key_C) << (ctrl | shift) << "\x03" << QByteArray();
        QTest::newRow("shift page up scrolls") << int(Qt::Key_PageUp) << shift << "" << QByteArray();
    }
    void keysSendXtermSequences() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        auto view = shownView(40, 10);
        const QByteArray sent = bytesOf(*view, [&] {
            // The event is made by hand because QTest::keyClick would work out a text of its own,
            // and rows such as "ctrl d without text" depend on exactly the text given.
            QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
            QApplication::sendEvent(view.get(), &press);
        });
        QCOMPARE(sent, bytes);
    }

    void cursorKeysFollowTheApplicationMode() {
        auto view = shownView(40, 10);
        // Feeding this stands for a program switching on application cursor keys. The arrow then
        // goes out as `ESC O A`, and the reset below must bring back `ESC [ A`.
        view->emulator()->feed("\x1b[?1h");
        QCOMPARE(bytesOf(*view, [&] { QTest::keyClick(view.get(), Qt::Key_Up); }), QByteArray("\x1bOA"));
        view->emulator()->feed("\x1b[?1l");
        QCOMPARE(bytesOf(*view, [&] { QTest::keyClick(view.get(), Qt::Key_Up); }), QByteArray("\x1b[A"));
    }

    void leavesClaimedKeysToTheirShortcuts() {
        QWidget window;
        // The window is the parent of both the emulator and the view, so they go when it does and
        // the raw pointers need no delete.
        auto* view = new TerminalView(new TerminalEmulator(24, 80, &window), &window);
        auto* claimed = new QAction(&window);
        claimed->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
        auto* unclaimed = new QAction(&window);
        unclaimed->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        window.addAction(claimed);
        window.addAction(unclaimed);
        // Both key combinations are shortcuts of the window, but only Ctrl+Shift+T is claimed.
        // Ctrl+R must therefore go to the program and leave its action alone.
        view->setClaimedKeys([](QKeyCombination key) {
            return key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
        });
        window.show();
        window.activateWindow();
        // Qt triggers a window's shortcuts only while that window is active, so keys sent too
        // early would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QSignalSpy claimedSpy(claimed, &QAction::triggered);
        QSignalSpy unclaimedSpy(unclaimed, &QAction::triggered);
        const QByteArray sent = bytesOf(*view, [&] {
            QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
        });
        QCOMPARE(claimedSpy.size(), 1);
        QCOMPARE(unclaimedSpy.size(), 0);
        // 0x12 is Ctrl+R. That nothing else was sent shows the claimed key reached its action
        // alone.
        QCOMPARE(sent, QByteArray("\x12"));
    }

    void selectsAcrossSoftWrappedLines() {
        auto view = shownView(10, 6);
        // The rows and columns below hold only if lines wrap after exactly ten cells.
        QCOMPARE(view->emulator()->columns(), 10);
        // This fills five rows: "0123456789", "abcdef", "second lin", "e" and "third".
        view->emulator()->feed("0123456789abcdef\r\nsecond line\r\nthird");
        QCoreApplication::processEvents();
        // Drag from the first cell to the middle of the wrapped row's continuation.
        drag(*view, cellStart(*view, 0, 0), cellStart(*view, 1, 4));
        // The drag ends at the left edge of column 4 in row 1, so that cell stays out: ten
        // characters and then "abcd". The wrap between the rows adds no line break.
        QCOMPARE(view->selectedText(), QStringLiteral("0123456789abcd"));
        QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0123456789abcd"));

        // "second line" wraps after "second lin"; a drag over the break joins the rows, others break.
        drag(*view, cellStart(*view, 1, 0), cellStart(*view, 4, 3));
        // `mid(10)` drops the first row, where the drag did not go. What remains is "abcdef", a
        // break, "second line" joined again from two rows, a break and "thi".
        QCOMPARE(view->selectedText(), QStringLiteral("0123456789abcdef\nsecond line\nthi").mid(10));
    }

    void selectionAndViewKeepTheirTextWhenTheScrollbackIsFull() {
        auto view = shownView(10, 3);
        TerminalEmulator& terminal = *view->emulator();
        terminal.setScrollbackLimit(5);
        for (int i = 0; i < 8; ++i)
            terminal.feed("line " + QByteArray::number(i) + "\r\n");
        // The scroll bar follows the output with a later event, so its range has to be waited for.
        QTRY_COMPARE(view->verticalScrollBar()->maximum(), 5);
        view->verticalScrollBar()->setValue(1); // "line 2" at the top
        drag(*view, cellStart(*view, 1, 0), cellStart(*view, 1, 6));
        QCOMPARE(view->selectedText(), QStringLiteral("line 3"));
        terminal.feed("line 8\r\n"); // "line 1" falls off the top of the scroll-back
        QCOMPARE(view->selectedText(), QStringLiteral("line 3"));
        QTest::qWait(100);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        QCOMPARE(terminal.lineText(view->verticalScrollBar()->value()).text, QStringLiteral("line 2"));
        terminal.feed("line 9\r\nline 10\r\nline 11\r\n"); // and the selected line with it
        QCOMPARE(view->selectedText(), QString());
    }

    // Output reaches the screen a frame at a time: however many chunks arrive, with the events handled
    // between them, the view paints only when its frame comes, following the output or scrolled back,
    // lines falling off the top of the scroll-back meanwhile.
    void aFloodPaintsOnlyWhenItsFrameComes_data() {
        QTest::addColumn<bool>("scrolledBack");
        QTest::newRow("following the output") << false;
        QTest::newRow("scrolled back") << true;
    }
    void aFloodPaintsOnlyWhenItsFrameComes() {
        QFETCH(bool, scrolledBack);
        auto view = shownView(20, 4);
        TerminalEmulator& terminal = *view->emulator();
        terminal.setScrollbackLimit(30);
        int line = 0;
        // Each call makes ten lines and counts on from the last one, so a line's number tells
        // where in the flood it came.
        const auto chunk = [&] {
            QByteArray out;
            for (int i = 0; i < 10; ++i)
                out += "line " + QByteArray::number(line++) + "\r\n";
            return out;
        };
        // Forty lines and the empty one under them, less the four rows of the screen, leave 37.
        // That is more than the limit of 30, so the scroll-back is full from the start.
        terminal.feed(chunk() + chunk() + chunk() + chunk());
        QTRY_COMPARE(view->verticalScrollBar()->maximum(), 30);
        if (scrolledBack) view->verticalScrollBar()->setValue(10);
        // Lets the paints still due for the first lines come and go, so that the count starts with
        // none pending.
        QTest::qWait(100);
        // The counter watches the viewport because that is the widget on which the terminal's text
        // is painted.
        PaintCounter counter(view->viewport());
        for (int i = 0; i < 200; ++i) {
            terminal.feed(chunk());
            // Posted events only: no timer fires, so no frame comes.
            QCoreApplication::sendPostedEvents();
        }
        QCOMPARE(counter.paints, 0);
        // This waits in the event loop, where timers do fire, so the frame that was held back can
        // come now.
        QTRY_VERIFY(counter.paints > 0);
        // The lines a view scrolled back showed fell off the top: it shows the oldest left.
        QCOMPARE(terminal.lineText(view->verticalScrollBar()->value()).text,
                 scrolledBack ? QStringLiteral("line 2007") : QStringLiteral("line 2037"));
        QCOMPARE(view->scrolledBack(), scrolledBack ? 30 : 0);
        // These pictures are for people to look at; the test checks only that they could be saved.
        for (const bool dark : {false, true}) {
            view->applyColors(AgentTerminalView::viewColors(TerminalColors::defaults(dark)));
            const QString name =
                QStringLiteral("terminal-flood-%1-%2.png")
                    .arg(scrolledBack ? QLatin1String("scrolled-back") : QLatin1String("following"),
                         dark ? QLatin1String("dark") : QLatin1String("light"));
            QVERIFY(view->viewport()->grab().toImage().save(artefactPath(name)));
        }
    }

    void doubleAndTripleClicksSelectWordsAndLines() {
        auto view = shownView(40, 6);
        view->emulator()->feed("git log --oneline ~/src/corvask.git\r\nnext");
        QCoreApplication::processEvents();
        // Column 22 is the "c" of "src". The whole path has to be selected from there, so `~`, `/`
        // and `.` count as parts of a word.
        const QPoint word = cellCentre(*view, 0, 22);
        mouse(*view, QEvent::MouseButtonPress, word, Qt::LeftButton);
        mouse(*view, QEvent::MouseButtonRelease, word, Qt::NoButton);
        // Qt delivers a double click as press, release, double click and release, and the events
        // here keep to that order.
        mouse(*view, QEvent::MouseButtonDblClick, word, Qt::LeftButton);
        mouse(*view, QEvent::MouseButtonRelease, word, Qt::NoButton);
        QCOMPARE(view->selectedText(), QStringLiteral("~/src/corvask.git"));
        // A press right after the double click, at the same place, counts as the third click and
        // widens the selection to the line, but not to "next" below it.
        mouse(*view, QEvent::MouseButtonPress, word, Qt::LeftButton);
        mouse(*view, QEvent::MouseButtonRelease, word, Qt::NoButton);
        QCOMPARE(view->selectedText(), QStringLiteral("git log --oneline ~/src/corvask.git"));
    }

    void reportsTheMouseWhenAskedUnlessShiftIsHeld() {
        auto view = shownView(40, 10);
        // The first mode asks for presses and releases, the second for the form of report that
        // starts with `<`.
        view->emulator()->feed("\x1b[?1000h\x1b[?1006h");
        const QPoint at = cellCentre(*view, 2, 3);
        const QByteArray reported = bytesOf(*view, [&] {
            mouse(*view, QEvent::MouseButtonPress, at, Qt::LeftButton);
            mouse(*view, QEvent::MouseButtonRelease, at, Qt::NoButton);
        });
        // The report counts from 1 and puts the column first, so row 2, column 3 becomes `4;3`. A
        // capital M ends a press and a small m a release.
        QCOMPARE(reported, QByteArray("\x1b[<0;4;3M\x1b[<0;4;3m"));
        const QByteArray withShift = bytesOf(*view, [&] {
            mouse(*view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::ShiftModifier);
            mouse(*view, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::ShiftModifier);
        });
        // With shift held the mouse belongs to the view, which lets people select text while a
        // program listens to the mouse.
        QCOMPARE(withShift, QByteArray());
    }

    void findStepsThroughTheScrollback() {
        auto view = shownView(30, 5);
        for (int i = 0; i < 60; ++i)
            view->emulator()->feed("line " + QByteArray::number(i) + (i % 20 == 5 ? " match" : "") + "\r\n");
        QCoreApplication::processEvents();
        view->performFindAction(TerminalView::showFindBar);
        auto* field = view->findChild<TerminalFindBar*>()->findChild<QLineEdit*>();
        QVERIFY(field && field->isVisible());
        // Typed in capitals to show that the search ignores case. The match is taken up while
        // typing, without Return.
        QTest::keyClicks(field, QStringLiteral("MATCH"));
        QList<int> lines;
        lines << view->currentFindMatch()->line;
        for (int i = 0; i < 3; ++i) {
            view->performFindAction(TerminalView::findPrevious);
            lines << view->currentFindMatch()->line;
        }
        view->performFindAction(TerminalView::findNext);
        lines << view->currentFindMatch()->line;
        // The search starts at the newest match, 45, and goes up through 25 and 5. One more step
        // up wraps round to 45, and the step down from there wraps to 5.
        QCOMPARE(lines, (QList<int>{45, 25, 5, 45, 5}));
        QCOMPARE(view->currentFindMatch()->column, 7);
        QVERIFY(view->scrolledBack() > 0); // scrolled back to show line 5
        view->clearBuffer();
        QCOMPARE(view->emulator()->scrollbackLines(), 0);
        QVERIFY(view->emulator()->text({0, 0}, {4, 30}).trimmed().isEmpty());
        // The find bar still holds its text, but the lines it matched are gone, and no match may
        // be left pointing at them.
        view->performFindAction(TerminalView::findNext);
        QVERIFY(!view->currentFindMatch());
    }

    // The find bar takes its room above the terminal instead of covering its first lines: the program
    // is told of the rows left below it, and gets them back once the bar closes.
    void theFindBarPushesTheLinesDown() {
        auto view = shownView(40, 12);
        view->emulator()->feed("first line\r\nsecond line");
        QTRY_COMPARE(view->emulator()->rows(), 12);
        view->performFindAction(TerminalView::showFindBar);
        auto* bar = view->findChild<TerminalFindBar*>();
        QVERIFY(bar && bar->isVisible());
        // The bar and the viewport are both measured in the view's coordinates; otherwise their
        // positions could not be compared.
        const QRect barPlaced(bar->mapTo(view.get(), QPoint()), bar->size());
        const QRect lines(view->viewport()->mapTo(view.get(), QPoint()), view->viewport()->size());
        // `bottom` is the last row of pixels inside the bar, so `<` lets the lines start directly
        // below it.
        QVERIFY2(barPlaced.bottom() < lines.top(),
                 qPrintable(QStringLiteral("bar ends at %1, lines start at %2")
                                .arg(barPlaced.bottom())
                                .arg(lines.top())));
        QVERIFY(view->rect().contains(barPlaced));
        // The program's grid follows the new height with a later event, so the smaller number of
        // rows is waited for.
        QTRY_VERIFY(view->emulator()->rows() < 12);
        // Only whole rows count; a row cut off at the bottom must not be offered to the program.
        QVERIFY(view->emulator()->rows() * view->cellSize().height() <= view->viewport()->height());
        // The grid got shorter, but the text written before must not lose its first line.
        QCOMPARE(view->emulator()->text({0, 0}, {0, 10}), QStringLiteral("first line"));
        QVERIFY(testing::saveGrab(*view, "terminal-find-bar.png"));
        QTest::keyClick(bar->findChild<QLineEdit*>(), Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QTRY_COMPARE(view->emulator()->rows(), 12);
        // The strip above the lines has to be given back as well, not just left empty when the bar
        // hides.
        QCOMPARE(view->viewport()->mapTo(view.get(), QPoint()).y(), view->contentsRect().top());
    }

    void reportsInputMethodComposition() {
        auto view = shownView(40, 10);
        QSignalSpy started(view.get(), &TerminalView::compositionStarted);
        QSignalSpy committed(view.get(), &TerminalView::compositionCommitted);
        QInputMethodEvent first(QStringLiteral("n"), {});
        // Text still being composed belongs to the view alone. The program sees nothing of it
        // until it is committed.
        QCOMPARE(bytesOf(*view, [&] { QApplication::sendEvent(view.get(), &first); }), QByteArray());
        QVERIFY(view->hasMarkedText());
        QInputMethodEvent second(QStringLiteral("ni"), {});
        QApplication::sendEvent(view.get(), &second);
        // The second event carries the same composition on, so it must not be announced as a new
        // one.
        QCOMPARE(started.size(), 1);
        // The event has no composing text, which ends the composition, and a commit string, which
        // is sent on as UTF-8.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("\xe4\xbd\xa0"));
        QCOMPARE(bytesOf(*view, [&] { QApplication::sendEvent(view.get(), &commit); }),
                 QByteArray("\xe4\xbd\xa0"));
        QVERIFY(!view->hasMarkedText());
        QCOMPARE(committed.size(), 1);
        QCOMPARE(committed.at(0).at(0).toString(), QString::fromUtf8("\xe4\xbd\xa0"));
        // A commit without composition (a plain key through the input method) is no composition.
        QInputMethodEvent plain;
        plain.setCommitString(QStringLiteral("x"));
        QApplication::sendEvent(view.get(), &plain);
        QCOMPARE(committed.size(), 1);
    }

    void pastesThroughTheConverter() {
        auto view = shownView(40, 10);
        // For files the converter gives their paths, with the spaces in each escaped and a space
        // between them. For a clipboard without URLs it gives an empty string, and the last check
        // shows that the plain text is pasted then.
        view->setPasteConverter([](const QMimeData& data) {
            QStringList paths;
            for (const QUrl& url : data.urls())
                paths << url.toLocalFile().replace(QLatin1Char(' '), QStringLiteral("\\ "));
            return paths.join(QLatin1Char(' '));
        });
        auto* files = new QMimeData;
        files->setUrls(
            {QUrl::fromLocalFile(QStringLiteral("/tmp/a b")), QUrl::fromLocalFile(QStringLiteral("/tmp/c"))});
        // The clipboard takes over `files`, so it must not be deleted here.
        QGuiApplication::clipboard()->setMimeData(files);
        QCOMPARE(bytesOf(*view, [&] { view->paste(); }), QByteArray("/tmp/a\\ b /tmp/c"));
        QGuiApplication::clipboard()->setText(QStringLiteral("plain\x1b[201~"));
        // Switches on bracketed paste, in which pasted text goes out between `ESC [200~` and `ESC
        // [201~`. The first paste above came before this and has no such marks.
        view->emulator()->feed("\x1b[?2004h");
        // The text on the clipboard contains the end mark itself. Its escape byte is dropped and
        // only the harmless `[201~` remains, so the program doesn't take the paste to be over too
        // soon.
        QCOMPARE(
            bytesOf(*view,
                    [&] { QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); }),
            QByteArray("\x1b[200~plain[201~\x1b[201~"));
    }

    void appliesColoursOnlyWhenTheyChange() {
        auto view = shownView(40, 10);
        QList<QByteArray> sent;
        // Keeps the chunks apart instead of joining them, so that an answer sent twice would show.
        view->emulator()->setWriteHook([&](const QByteArray& chunk) { sent << chunk; });
        // A program uses this mode to ask to be told when the terminal turns light or dark.
        view->emulator()->feed("\x1b[?2031h");
        TerminalViewColors light;
        light.background = QColor(0xfa, 0xfa, 0xfa);
        light.foreground = QColor(0x20, 0x20, 0x20);
        QVERIFY(view->applyColors(light));
        QVERIFY(!view->applyColors(light));
        // One report for two calls: the second call changed nothing, returned false and sent
        // nothing. The 2 stands for light.
        QCOMPARE(sent, QList<QByteArray>{QByteArray("\x1b[?997;2n")});
        TerminalViewColors changed = light;
        changed.ansi[1] = QColor(128, 0, 0);
        QVERIFY(view->applyColors(changed));
        QCOMPARE(view->colors().ansi[1], QColor(128, 0, 0));
        // A program that asks is told the colours now shown.
        sent.clear();
        view->emulator()->feed("\x1b]11;?\a\x1b]4;1;?\x1b\\");
        // Each 8-bit value is doubled to 16 bits: 0xfa becomes `fafa` and 128, which is 0x80,
        // becomes `8080`. Each answer ends the way its question did, the first with BEL and the
        // second with `ESC \`, and both go out in one write.
        QCOMPARE(sent, QList<QByteArray>{
                           QByteArray("\x1b]11;rgb:fafa/fafa/fafa\a\x1b]4;1;rgb:8080/0000/0000\x1b\\")});
    }

    // A terminal keeps its screen and scroll-back while views come and go; each view keeps its own
    // selection and scroll position.
    void aTerminalMovesFromViewToView() {
        // Declared before the views, so it is destroyed after them.
        TerminalEmulator terminal;
        auto first = shownView(20, 5, &terminal);
        terminal.feed("\x1b[?25l"); // no cursor, whose blinking would tell the pictures apart
        for (int i = 0; i < 30; ++i)
            terminal.feed("line " + QByteArray::number(i) + "\r\n");
        terminal.feed("\x1b[1;31mred\x1b[m prompt");
        // Thirty lines and the prompt make 31, and five rows are on the screen, which leaves 26 to
        // scroll.
        QTRY_COMPARE(first->verticalScrollBar()->maximum(), 26);
        const QImage shown = first->viewport()->grab().toImage();
        first->selectAll();
        const QString everything = first->selectedText();
        QVERIFY(everything.startsWith(QStringLiteral("line 0\nline 1\n")));
        // The prompt's line isn't finished, so the text ends without a line break.
        QVERIFY(everything.endsWith(QStringLiteral("line 29\nred prompt")));

        first->setEmulator(nullptr);
        QVERIFY(!first->emulator());
        QCOMPARE(first->selectedText(), QString());
        QCOMPARE(first->verticalScrollBar()->maximum(), 0);
        // Without a terminal the view paints nothing but its background: no text, no cursor and no
        // selection.
        QCOMPARE(coloursOf(first->viewport()->grab().toImage()),
                 QSet<QRgb>{first->colors().background.rgb()});

        // The same size as the first view, so the grid keeps its shape and the two pictures can be
        // compared pixel by pixel.
        auto second = shownView(20, 5, &terminal);
        QCOMPARE(second->emulator(), &terminal);
        QCOMPARE(second->verticalScrollBar()->maximum(), 26);
        QCOMPARE(second->viewport()->grab().toImage(), shown);
        QCOMPARE(second->selectedText(), QString()); // the selection stayed with the first view
        second->selectAll();
        QCOMPARE(second->selectedText(), everything);

        // Shown by both at once, each scrolls on its own.
        first->setEmulator(&terminal);
        first->verticalScrollBar()->setValue(0);
        terminal.feed("\r\nmore");
        QTRY_COMPARE(second->verticalScrollBar()->maximum(), 27);
        QTRY_COMPARE(first->verticalScrollBar()->maximum(), 27);
        QCOMPARE(first->verticalScrollBar()->value(), 0);
        // The new line makes 27 to scroll. The first view was moved to the top and stays there,
        // while the second was at the end and follows the output.
        QCOMPARE(second->scrolledBack(), 0);
    }

    void closingEveryViewLeavesTheProgramRunning() {
        TerminalEmulator terminal;
        PtyLaunch launch;
        launch.program = QStringLiteral("/bin/bash");
        // The loop answers each line with "got" in front, which tells its answers from the
        // terminal's own echo of what was typed.
        launch.arguments = {QStringLiteral("--norc"), QStringLiteral("-c"),
                            QStringLiteral("while read -r line; do echo \"got $line\"; done")};
        terminal.start(launch);
        {
            auto first = shownView(30, 5, &terminal);
            auto second = shownView(30, 5, &terminal);
            // The keys go through a view that is destroyed right after, so their bytes must have
            // been handed over by then.
            QTest::keyClicks(second.get(), QStringLiteral("one\r"));
        }
        QVERIFY(terminal.isRunning());
        // Written to the terminal directly, as no view is left. An answer to this line shows that
        // the program lived on and still reads.
        terminal.write("two\r");
        const auto shows = [&](const QString& text) {
            return terminal.text({0, 0}, {terminal.lineCount() - 1, terminal.columns()}).contains(text);
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("got one")) && shows(QStringLiteral("got two")), 60000);
        QVERIFY(terminal.isRunning());
    }

    void aViewOutlivesItsTerminal() {
        auto terminal = std::make_unique<TerminalEmulator>();
        auto view = shownView(20, 5, terminal.get());
        terminal->feed("some text\r\n");
        // The selection and the open find bar both refer to the terminal, so they are what could
        // be left dangling once it is gone.
        view->selectAll();
        view->performFindAction(TerminalView::showFindBar);
        terminal.reset();
        QVERIFY(!view->emulator());
        QCOMPARE(view->selectedText(), QString());
        // Input, commands and frames find no terminal and do nothing.
        QTest::keyClick(view.get(), Qt::Key_A);
        view->pasteText(QStringLiteral("x"));
        view->performFindAction(TerminalView::findNext);
        view->selectAll();
        view->clearBuffer();
        mouse(*view, QEvent::MouseButtonPress, cellCentre(*view, 1, 1), Qt::LeftButton);
        QVERIFY(!view->currentFindMatch());
        // A frame may still be due from the text fed before; it has to come now and cope with
        // having no terminal.
        QTest::qWait(50);
        view->performFindAction(TerminalView::showFindBar);
        QVERIFY(coloursOf(view->viewport()->grab().toImage()).contains(view->colors().background.rgb()));
    }

    // While a parse has the terminal, a paint does not wait for it: it shows the screen as the parse's
    // last pause left it.
    void aPaintWhileAParseHoldsTheTerminalShowsItsLastCopy() {
        auto view = shownView(30, 4);
        TerminalEmulator* terminal = view->emulator();
        PtyLaunch launch;
        launch.program = QStringLiteral("/bin/bash");
        launch.arguments = {
            QStringLiteral("--norc"), QStringLiteral("-c"),
            QStringLiteral("stty -echo; printf '\\e[?25lfirst'; read -r; printf ' second'; read -r")};
        terminal->start(launch);
        const auto shows = [&](const QString& text) {
            return terminal->text({0, 0}, {0, terminal->columns()}).contains(text);
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("first")), 60000);
        // As a paint that found the terminal held asks: the next slice leaves a copy behind.
        terminal->askForScreenCopy();
        terminal->write("\r");
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("first second")), 60000);
        QVERIFY(terminal->screenCopy());
        QTest::qWait(50);
        // Taken while nothing holds the terminal; this is the picture the one below has to equal.
        const QImage free = view->viewport()->grab().toImage();

        // One promise tells this thread that the terminal is held, the other tells the parse
        // thread that it may let go.
        std::promise<void> holding;
        std::promise<void> release;
        std::thread parse([&] {
            const auto held = terminal->hold();
            holding.set_value();
            // The limit lets a paint that does wait finish in the end, so that the test fails
            // instead of hanging.
            release.get_future().wait_for(std::chrono::seconds(120));
        });
        // Without this the paint could come before the terminal is held, and the test would pass
        // without showing anything.
        holding.get_future().wait();
        QElapsedTimer clock;
        clock.start();
        const QImage whileHeld = view->viewport()->grab().toImage();
        const qint64 took = clock.elapsed();
        // Letting go and joining come before the checks, because a failed check returns at once
        // and destroying a thread that was not joined ends the program.
        release.set_value();
        parse.join();
        // A paint that waited for the parse would wait the two minutes the parse holds on.
        QVERIFY2(took < 60000, "the paint waited for the parse");
        QCOMPARE(whileHeld, free);
    }

    void everythingThatUsesACellFindsTheOneDrawn_data() {
        QTest::addColumn<qreal>("size");
        // The whole sizes are drawn as they are, while 12.5 and 9.25 need scaled glyphs.
        for (const qreal size : {12.0, 12.5, 13.0, 9.25})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }

    // A fractional size draws the nearest whole face scaled into its own cells: the program's grid, the
    // mouse, the selection, the cursor, the find highlights and assistive technology must all reckon
    // with those cells, up to the far right and the bottom.
    void everythingThatUsesACellFindsTheOneDrawn() {
        QFETCH(qreal, size);
        TerminalView view(new TerminalEmulator);
        TerminalEmulator& terminal = *view.emulator();
        terminal.setParent(&view);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The font can carry only a whole pixel size, so the exact one is passed beside it: 12.5
        // is rounded to 13 and 9.25 to 9.
        font.setPixelSize(int(std::lround(size)));
        view.setTerminalFont(font, size);
        TerminalViewColors colors;
        // Given a colour of its own, so that the cursor can be found in the picture by that colour
        // alone.
        colors.cursor = QColor(0x20, 0xc0, 0x40);
        view.applyColors(colors);
        // Any two colours have a contrast of at least 1, so the view has no reason to alter a
        // colour that is searched for exactly.
        view.setMinimumContrast(1);
        const QSizeF cell = view.cellSize();
        // Room for 24.6 by 6.6 cells: the program gets the whole ones.
        view.resize(int(std::ceil(24.6 * cell.width())) + view.verticalScrollBar()->sizeHint().width(),
                    int(std::ceil(6.6 * cell.height())));
        view.show();
        view.activateWindow();
        view.setFocus();
        QCoreApplication::processEvents();
        // The 0.6 of a cell left over matters: if the cells were stretched to fill the view, the
        // glyphs at the far right and bottom would be off.
        QCOMPARE(terminal.columns(), 24);
        QCOMPARE(terminal.rows(), 6);

        // Lone glyphs, so each one's ink is its own; the last one at the bottom right.
        terminal.feed("\x1b[3;3HM g H j\x1b[6;22Hq Z\x1b[H");
        // The glyph positions are all measured in this one picture, before selection, cursor and
        // highlights are drawn over them.
        const QImage plain = view.viewport()->grab().toImage();
        // Pictures are in device pixels, events and cells in the widget's.
        const qreal ratio = plain.devicePixelRatio();
        auto device = [ratio](const QRectF& rect) {
            return QRectF(rect.topLeft() * ratio, rect.size() * ratio);
        };
        auto widget = [ratio](QPoint point) { return (QPointF(point) / ratio).toPoint(); };
        auto ink = [&](int row, int column) {
            const QRectF at(column * cell.width(), row * cell.height(), cell.width(), cell.height());
            return inkAround(plain, device(at), colors.background);
        };
        // The sequences count from 1 and these cells from 0, so `3;3` is row 2, column 2. Each
        // glyph is followed by a blank, which puts the others in columns 4, 6 and 8. On the last
        // row "q" is in column 21 and "Z" in 23, the last of 24.
        const QRect m = ink(2, 2), g = ink(2, 4), h = ink(2, 6), j = ink(2, 8), q = ink(5, 21),
                    z = ink(5, 23);
        // Checked first, because an empty rectangle intersects nothing and would make the
        // `!intersects` checks below pass for no reason.
        for (const QRect& glyph : {m, g, h, j, q, z})
            QVERIFY(!glyph.isEmpty());
        QVERIFY(device(view.viewport()->rect()).contains(z));

        // The mouse reports the cell drawn under it.
        terminal.feed("\x1b[?1000h\x1b[?1006h");
        const QByteArray reported = bytesOf(view, [&] {
            mouse(view, QEvent::MouseButtonPress, widget(z.center()), Qt::LeftButton);
            mouse(view, QEvent::MouseButtonRelease, widget(z.center()), Qt::NoButton);
        });
        // "Z" is in row 5, column 23, which is 24 and 6 when counted from 1.
        QCOMPARE(reported, QByteArray("\x1b[<0;24;6M\x1b[<0;24;6m"));
        // While the program listens to the mouse, the drag below would be reported to it instead
        // of selecting text.
        terminal.feed("\x1b[?1000l\x1b[?1006l");

        // A drag from the left of "g" to the right of "H" selects them, and is drawn over them alone.
        drag(view, widget(QPoint(g.left(), g.center().y())), widget(QPoint(h.right() + 1, h.center().y())));
        // The blank between the two glyphs was dragged over too, so it is part of the text.
        QCOMPARE(view.selectedText(), QStringLiteral("g H"));
        const QRect selected = areaOf(view.viewport()->grab().toImage(), colors.selection);
        QVERIFY(selected.contains(g) && selected.contains(h));
        QVERIFY(!selected.intersects(m) && !selected.intersects(j));
        // The pictures that follow must not contain the selection's colour.
        view.clearSelection();

        // The cursor covers the glyph it stands on.
        terminal.feed("\x1b[3;7H");
        QCoreApplication::processEvents();
        const QRect cursor = areaOf(view.viewport()->grab().toImage(), colors.cursor);
        QVERIFY(cursor.contains(h));
        // The cursor was put at `3;7`, which is row 2, column 6, the place of "H". It must fill
        // that cell and stop short of "g" and "j", two columns away on either side.
        QVERIFY(!cursor.intersects(g) && !cursor.intersects(j));

        // Text being composed there is drawn at the size of the glyphs around it.
        QInputMethodEvent composing(QStringLiteral("M"), {});
        QApplication::sendEvent(&view, &composing);
        const QImage composed = view.viewport()->grab().toImage();
        // The cell at the cursor above its underline.
        const QRectF above =
            device(QRectF(6 * cell.width(), 2 * cell.height(), cell.width(), cell.height() - 1));
        // The copy starts at the corner of the cell, so the cell lies at the origin in it. One
        // pixel of height was left off to keep the underline from counting as ink.
        const QRect composedM = inkAround(composed.copy(above.toAlignedRect()),
                                          QRectF(QPointF(), above.size()), colors.background);
        // Only the sizes are compared, as the composed "M" stands in another cell than the one
        // measured at the start.
        QCOMPARE(composedM.size(), m.size());
        // An event without any text ends the composition, so that it is not drawn in the pictures
        // below.
        QInputMethodEvent done;
        QApplication::sendEvent(&view, &done);

        // Assistive technology places the far right glyph where it is drawn, both ways.
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
        // The interface works in screen coordinates, so points are mapped out to the screen here
        // and its rectangle is mapped back below.
        const int offset = text->offsetAtPoint(view.viewport()->mapToGlobal(widget(z.center())));
        QCOMPARE(text->text(offset, offset + 1), QStringLiteral("Z"));
        const QRect reckoned = text->characterRect(offset);
        QVERIFY(
            device(QRect(view.viewport()->mapFromGlobal(reckoned.topLeft()), reckoned.size())).contains(z));

        // A find highlights the match's glyph and not its neighbour's. The bar takes a strip above
        // the lines: the view grows by as much, so the grid stays as it was.
        view.resize(view.width(), view.height() + TerminalFindBar().sizeHint().height());
        view.performFindAction(TerminalView::showFindBar);
        QTRY_COMPARE(terminal.rows(), 6);
        QCoreApplication::processEvents();
        QTest::keyClicks(view.findChild<TerminalFindBar*>()->findChild<QLineEdit*>(), QStringLiteral("q"));
        // The feed contains a single "q", so the match can only be row 5, column 21.
        QCOMPARE(view.currentFindMatch(), std::optional(TerminalPosition{5, 21}));
        // The highlight's colour is written out here, not read from the view's colours, so the two
        // have to be kept the same by hand.
        const QRect match = areaOf(view.viewport()->grab().toImage(), QColor(0xd0, 0x7a, 0x00));
        QVERIFY(match.contains(q));
        // "Z" is two columns to the right, so a highlight that reckoned with wrong cells would
        // soon reach it.
        QVERIFY(!match.intersects(z));
    }

    void drawsRedTextInRed() {
        auto view = shownView(40, 6);
        TerminalViewColors colors;
        colors.ansi[1] = QColor(0xe0, 0x10, 0x10);
        view->applyColors(colors);
        // Set up before the program starts, so that the end of such a short run can't be missed.
        QSignalSpy finished(view->emulator(), &TerminalEmulator::finished);
        PtyLaunch launch;
        launch.program = QStringLiteral("/bin/bash");
        launch.arguments = {QStringLiteral("--norc"), QStringLiteral("-c"),
                            QStringLiteral("printf '\\e[31mred\\e[0m plain'")};
        view->emulator()->start(launch);
        QVERIFY(finished.wait(60000));
        QTest::qWait(50);
        const QImage image = view->viewport()->grab().toImage();
        // The picture is in device pixels, so the cell is scaled to them and rounded to whole
        // ones.
        const QSize cell = (view->cellSize() * image.devicePixelRatio()).toSize();
        // `toColumn` itself is left out, so 0 to 3 covers the three letters of "red".
        auto redPixels = [&](int fromColumn, int toColumn) {
            int count = 0;
            for (int y = 0; y < cell.height(); ++y)
                for (int x = fromColumn * cell.width(); x < toColumn * cell.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The red set above is 224, 16, 16. The wide limits also take in edge pixels
                    // that are partly blended with the background, but not grey or black text.
                    if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++count;
                }
            return count;
        };
        QVERIFY2(redPixels(0, 3) > 10, "the word in red shows red pixels");
        // Columns 4 to 8 hold "plain", where the reset must have ended the red. The blank in
        // column 3 is not looked at.
        QCOMPARE(redPixels(4, 9), 0);
        // Nothing was written near row 3, column 20, so a pixel there must show the bare
        // background.
        QCOMPARE(image.pixelColor(cell.width() * 20, cell.height() * 3), colors.background);
    }

    // Claude's mascot, as it draws it at every start: block elements in one colour whose rows meet with
    // no line of background between them, much of it on black.
    void drawsBlockPicturesWithoutSeams() {
        auto view = shownView(12, 4);
        // In both of the first two rows, columns 3 to 5 are full blocks. The cursor is hidden at
        // the end, since its colour would be counted among the picture's.
        view->emulator()->feed(
            "\x1b[38;5;173m "
            "\xe2\x96\x90\x1b[48;5;0m\xe2\x96\x9b\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x9c"
            "\x1b[49m\xe2\x96\x8c\r\n"
            "\xe2\x96\x9d\xe2\x96\x9c\x1b[48;5;0m\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88"
            "\x1b[49m\xe2\x96\x9b\xe2\x96\x98\r\n"
            "  \xe2\x96\x98\xe2\x96\x98 \xe2\x96\x9d\xe2\x96\x9d\x1b[m\x1b[?25l");
        for (const bool dark : {false, true}) {
            view->applyColors(AgentTerminalView::viewColors(TerminalColors::defaults(dark)));
            const QImage image = view->viewport()->grab().toImage();
            QVERIFY(image.save(
                artefactPath(dark ? "terminal-block-picture-dark.png" : "terminal-block-picture-light.png")));
            // The three full blocks of the top row over those of the next: one colour throughout.
            const QSize cell = (view->cellSize() * image.devicePixelRatio()).toSize();
            auto coloursIn = [&](QRect rect) {
                QSet<QRgb> colours;
                for (int y = rect.top(); y <= rect.bottom(); ++y)
                    for (int x = rect.left(); x <= rect.right(); ++x)
                        colours.insert(image.pixel(x, y));
                return colours;
            };
            // Three cells wide and two rows high, so it takes in the line where the rows meet and
            // the joints between the columns.
            const QSet<QRgb> body =
                coloursIn(QRect(3 * cell.width(), 0, 3 * cell.width(), 2 * cell.height()));
            // A gap between two blocks, even a blended one a pixel wide, would add a second
            // colour.
            QCOMPARE(body.size(), 1);
            // An empty picture would be of one colour as well, so that colour must not be the
            // background.
            QVERIFY(!body.contains(view->colors().background.rgb()));
            // The whole of it, on either background, in that colour.
            QSet<QRgb> mascot = coloursIn(QRect(0, 0, 9 * cell.width(), 3 * cell.height()));
            // The nine columns and three rows also hold half and quarter blocks, whose rest shows
            // the background or, where the feed asks for colour 0, the palette's first colour.
            // Both are expected and taken out.
            mascot.remove(view->colors().background.rgb());
            mascot.remove(view->colors().ansi[0].rgb());
            // Only the blocks' own colour may remain. A block with softened edges would leave
            // shades in between and fail here.
            QCOMPARE(mascot, body);
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(TerminalViewTest)
#include "test_terminal_view.moc"
