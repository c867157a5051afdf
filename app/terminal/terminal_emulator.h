#pragma once

#include "app/terminal/pty_process.h"
#include "app/terminal/terminal_cell.h"
#include "app/terminal/terminal_color_query.h"
#include "app/terminal/terminal_key.h"
#include "app/terminal/terminal_line.h"
#include "app/terminal/terminal_mode_scanner.h"
#include "app/terminal/terminal_parameter_limit.h"
#include "app/terminal/terminal_plain_text.h"
#include "app/terminal/terminal_sequence_guard.h"

#include <QCoroTask>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QThreadPool;
struct VTerm;
struct VTermState;

namespace corvask {

class TerminalScreen;

// A terminal: libvterm's parser and state, a screen of our own behind them, a scroll-back, and the process on
// a pseudo-terminal that feeds it. Lives on the main thread, but the process's output is parsed off it (on
// the pty's reader thread, or a pool thread for output that came before the start landed) in small slices
// under the terminal's lock, so a flood never holds up the event loop. What the output changed, its title and
// bells are announced on the main thread, once per turn of its event loop however much arrived. Lines are
// numbered as in TerminalPosition.
//
// It outlives the views that show it: a TerminalView attaches to it and may go at any time, while the
// program and its screen stay. Destroying the emulator stops its program (SIGHUP and SIGTERM to the
// process group, SIGKILL after a grace period) and reaps it on a pool, without waiting for it.
class TerminalEmulator : public QObject {
    Q_OBJECT
  public:
    enum class CursorShape { block, underline, bar };
    enum class MouseMode { none, click, drag, move };

    explicit TerminalEmulator(int rows = 24, int columns = 80, QObject* parent = nullptr);
    ~TerminalEmulator() override;

    // --- process ---
    // Starts a process; one still running is stopped and its reports are dropped. Throws LaunchError.
    void start(const PtyLaunch& launch);
    // The same, with the fork and the wait for the exec on the pool, so the calling thread never waits
    // for them. It counts as running from the call on (or from expectStart, for a caller that prepares
    // its launch first): writes wait for the program, a terminate stops it as soon as it is there.
    // Throws LaunchError.
    void expectStart();
    QCoro::Task<> startOnPool(PtyLaunch launch);
    // Stops the process by escalation; its end is still reported through `finished`.
    void terminate();
    bool isRunning() const;
    pid_t processId() const;
    // Whether the program runs a job of its own in the foreground (a shell's command).
    bool runsForegroundJob() const;
    // Waits at most `ms` for every parse of output in flight, of all terminals, and tells whether none is
    // left: at the end, once no process is left.
    static bool awaitParsing(int ms);

    // --- input to the process ---
    // Every chunk of bytes bound for the process passes this hook first.
    void setWriteHook(std::function<void(const QByteArray&)> hook) { writeHook = std::move(hook); }
    void write(const QByteArray& bytes);
    void sendKey(TerminalKey key, TerminalModifiers modifiers);
    void sendCharacter(char32_t character, TerminalModifiers modifiers);
    // Filters the text and sends it in one chunk, inside bracketed-paste markers when the program asked.
    void paste(const QString& text);
    bool bracketedPasteEnabled();
    // Mouse reports for the program (rows and columns of the screen, buttons as xterm numbers them).
    void mouseMove(int row, int column, TerminalModifiers modifiers);
    void mouseButton(int button, bool pressed, TerminalModifiers modifiers);
    void focusChanged(bool focused);

    // --- light or dark ---
    // Remembers the scheme and reports it to a program that asked for scheme reports.
    void setDarkScheme(bool dark);
    void reportScheme();
    // The colours shown, for a program that asks for them.
    void setColors(const TerminalColorQuery::Colors& colors);

    // --- output ---
    // Bytes as if the process had written them.
    void feed(QByteArrayView bytes);
    void resize(int rows, int columns);
    // Every piece of bytes meant for libvterm (before the plain text in it is written here instead) and
    // every size it is given, in order, under the terminal's lock: a second libvterm fed the same (a
    // test's) must show the same screen.
    struct ParserTap {
        std::function<void(QByteArrayView bytes)> input;
        std::function<void(int rows, int columns)> resized;
    };
    void setParserTap(ParserTap tap);
    // Only the main thread changes the size.
    int rows() const { return rowCount; }
    int columns() const { return columnCount; }

    // Keeps the output from changing the terminal while held: for reads that must agree with each other,
    // such as the copy a paint makes. Every single read takes it too. The parse gives way to a waiting
    // holder between its slices, so a hold waits for one slice at most.
    std::unique_lock<std::recursive_mutex> hold() const;
    // The same, but only when no parse has the terminal now (check owns_lock()).
    std::unique_lock<std::recursive_mutex> tryHold() const {
        return std::unique_lock(guard, std::try_to_lock);
    }

    // The screen as a parse left it between two slices, for a paint that must not wait for one: asked for
    // by the paint, made after the next slice, and announced with it.
    struct ScreenCopy {
        int rows = 0;
        int columns = 0;
        int scrollbackLines = 0; // line numbers of the rows start here
        std::vector<std::vector<TerminalCell>> cells;
        TerminalPosition cursor;
        bool cursorVisible = true;
        CursorShape cursorShape = CursorShape::block;
    };
    void askForScreenCopy() { screenCopyWanted = true; }
    std::shared_ptr<const ScreenCopy> screenCopy() const { return lastScreenCopy.load(); }

    // --- contents ---
    void setScrollbackLimit(int lines);
    int scrollbackLimit() const { return limit; }
    int scrollbackLines() const;
    // Lines ever dropped off the top of the scroll-back (at its limit, or cleared): every line number
    // moved down by as many.
    long long droppedLines() const;
    void clearScrollback();
    int lineCount() const;
    // The cells of a line (short lines of the scroll-back are padded with blanks up to the screen's width).
    void lineCells(int line, std::vector<TerminalCell>& cells) const;
    TerminalLineText lineText(int line) const;
    bool isWrapped(int line) const;
    // The text between two positions (end exclusive), soft-wrapped rows joined and others broken by "\n".
    QString text(TerminalPosition from, TerminalPosition to) const;
    // The next match after (or before) a position, searching line by line and wrapping around.
    std::optional<TerminalPosition> find(const QString& needle, TerminalPosition from, bool backward,
                                         Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive) const;
    // Start columns of every match in a line.
    std::vector<int> matchesIn(int line, const QString& needle,
                               Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive) const;
    static std::vector<int> matchesIn(const TerminalLineText& row, const QString& needle,
                                      Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);

    // Rows of the screen a change touched ({-1, -1} when none) and the lines that moved into the
    // scroll-back with it.
    struct Damage {
        int firstRow = -1;
        int lastRow = -1;
        int scrolled = 0;
        void add(const Damage& other);
    };
    // The change that `screenChanged` announces, while it is being announced (on the main thread): each
    // view showing the terminal gathers its own until it draws.
    const Damage& damage() const { return announcedDamage; }

    // --- state the program set ---
    QString title() const;
    TerminalPosition cursor() const;
    bool cursorVisible() const;
    bool cursorBlinks() const;
    CursorShape cursorShape() const;
    MouseMode mouseMode() const;
    bool alternateScreen() const;
    bool reverseVideo() const;
    bool schemeReportsEnabled() const;

  Q_SIGNALS:
    void outputReceived(const QByteArray& chunk); // the process's output, in order, once parsed
    void screenChanged();                         // see damage()
    void titleChanged(const QString& title);
    void bell();
    void finished(int status); // exit code, 128 + signal number after a signal
    void focusReported();      // a focus change was reported to the program, which may redraw for it

  private:
    struct Callbacks; // the screen's and libvterm's calls into this object

    struct ProcessLink; // the reader thread's way back here

    void retireProcess();
    PtyProcess::Callbacks linkedCallbacks(const std::shared_ptr<ProcessLink>& link);
    void takeProcess(std::shared_ptr<PtyProcess> started, const std::shared_ptr<ProcessLink>& link,
                     bool current);
    enum class Slice { parsed, none, full };
    static bool parseOutput(const std::shared_ptr<ProcessLink>& link,
                            int mostSlices = std::numeric_limits<int>::max());
    static void startParsingOnPool(const std::shared_ptr<ProcessLink>& link);
    static QThreadPool& parsePool();
    Slice parseSlice(PtyProcess* from);
    void announceSoon();
    void announce();
    void announceNow(bool wait);
    void publish(QByteArrayView output = {});
    // As they stand now, under `guard` (the public ones give what was last published).
    int storedScrollbackLines() const { return static_cast<int>(scrollback.size()); }
    int storedLineCount() const { return storedScrollbackLines() + rowCount; }
    void copyScreen();
    bool onOwnThread() const;
    void processExited(PtyProcess* process, int status);
    void feedVterm(const char* data, qsizetype size);
    void writeVterm(const char* data, qsizetype size);
    bool scrollLineHere(const char* from, const char* end);
    void endLinesScrolledHere();
    // libvterm's cursor is on the screen and within its row's width.
    bool cursorWithinRow() const;
    void takeScreenDamage();
    void forgetScrollRegion();
    void keepCursorOnScreen();
    void writeOwnSequence(const QByteArray& sequence);
    void flushOutgoing();
    void reply(const QByteArray& bytes); // an answer to a query, dropped when too much waits
    template <typename Call> QByteArray encoded(Call call);
    void resyncCursor();
    void markWrapped(long long fromAbsolute, long long toAbsolute);
    bool reachesLastColumn(int row) const;

    mutable std::recursive_mutex guard;         // over what the parse touches
    mutable std::atomic<int> holdersWaiting{0}; // the parse gives way while any wait

    VTerm* vt = nullptr;
    VTermState* state = nullptr;
    std::unique_ptr<TerminalScreen> screen;
    ParserTap tap;
    int rowCount;
    int columnCount;

    std::shared_ptr<PtyProcess> process;
    std::vector<std::shared_ptr<PtyProcess>> retired; // replaced by a restart; reaped, never reported
    std::shared_ptr<ProcessLink> startingLink;        // a start on the pool not landed yet
    std::vector<std::shared_ptr<ProcessLink>> links;  // every process's, cut when this object goes
    bool forking = false;
    bool stopWhenStarted = false;
    std::function<void(const QByteArray&)> writeHook;
    QByteArray outgoing;                         // what libvterm produced while handling one call
    QByteArray unwritten;                        // what the pty did not take yet (main thread)
    std::atomic<qsizetype> repliesOnTheirWay{0}; // queued to the main thread from the parse
    QSocketNotifier* writable = nullptr;
    bool capturing = false; // libvterm's output goes to `captured` instead of the process
    QByteArray captured;

    TerminalParameterLimit parameterLimit;
    TerminalSequenceGuard sequenceGuard;
    TerminalModeScanner scanner;
    TerminalPlainText plainText;
    QByteArray heldBack; // the start of a string sequence whose end has not arrived
    bool dark = true;
    TerminalColorQuery::Colors shownColors;
    QByteArray colorQueryEnds; // found by the scanner in the bytes being fed, not answered yet

    std::deque<TerminalLine> scrollback; // cells as the screen gave them, adopted when read
    int limit = 10000;
    std::deque<bool> screenWrapped; // by row: each scroll takes the first and adds a last
    long long pushedTotal = 0;      // lines ever pushed off the top of the screen
    long long dropped = 0;
    long long pushedAtCursor = 0; // pushedTotal when the cursor last moved
    bool penAhead = false;        // pen codes carried out here that libvterm's own pen lacks
    bool feedingText = false;     // only printable text is being fed: a move to a later row is a wrap
    std::string unfedMoves;       // cursor moves over text written here, for libvterm's next call
    bool scrollingHere = false;   // lines are scrolled here, and libvterm's cursor waits for the end
    Damage pendingDamage;
    Damage announcedDamage; // main thread
    bool titleChangedHere = false;
    int bellsHere = 0;

    // What the main thread reads without waiting for a parse (a parse may be put off the processor while it
    // holds a lock). Made from the state under `guard` at the end of every change, so a holder of `guard`
    // finds it agrees with the screen.
    struct Published {
        int scrollbackLines = 0;
        long long dropped = 0;
        int cursorRow = 0;
        int cursorColumn = 0;
        bool cursorShown = true;
        bool cursorBlinking = true;
        CursorShape shape = CursorShape::block;
        MouseMode mouse = MouseMode::none;
        bool altScreen = false;
        bool reverse = false;
        bool schemeReports = false;
        QString title;
    };
    std::atomic<std::shared_ptr<const Published>> published{std::make_shared<const Published>()};
    // What waits to be announced; the main thread only tries for it, and comes back when a parse has it.
    struct Unannounced {
        QByteArray output;
        Damage damage;
        bool titleChanged = false;
        int bells = 0;
    };
    std::atomic<bool> screenCopyWanted{false};
    std::atomic<std::shared_ptr<const ScreenCopy>> lastScreenCopy;
    std::mutex unannouncedGuard;
    Unannounced unannounced;
    std::atomic<bool> announcing{false}; // an announcement is on its way to the main thread

    QString windowTitle;
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorShown = true;
    bool cursorBlinking = true;
    CursorShape shape = CursorShape::block;
    MouseMode mouse = MouseMode::none;
    bool altScreen = false;
    bool reverse = false;
};

} // namespace corvask
