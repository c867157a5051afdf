#pragma once

#include "app/terminal/pty_process.h"
#include "app/terminal/terminal_cell.h"
#include "app/terminal/terminal_color_query.h"
#include "app/terminal/terminal_feed.h"
#include "app/terminal/terminal_input_encoder.h"
#include "app/terminal/terminal_key.h"
#include "app/terminal/terminal_line.h"
#include "app/terminal/terminal_lock.h"
#include "app/terminal/terminal_process.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvask {

// A terminal: the process on a pseudo-terminal (TerminalProcess), its output through libvterm onto a
// screen and scroll-back of our own (TerminalFeed), and keys, mouse and paste encoded for the program
// (TerminalInputEncoder), joined under one lock. Lives on the main thread, but the process's output is
// parsed off it (on the pty's reader thread, or a pool thread for output that came before the start
// landed) in small slices under the terminal's lock, so a flood never holds up the event loop. What the
// output changed, its title and bells are announced on the main thread, once per turn of its event loop
// however much arrived. Lines are numbered as in TerminalPosition.
//
// It outlives the views that show it: a TerminalView attaches to it and may go at any time, while the
// program and its screen stay. Destroying the emulator stops its program (SIGHUP and SIGTERM to the
// process group, SIGKILL after a grace period) and reaps it on a pool, without waiting for it.
class TerminalEmulator : public QObject {
    Q_OBJECT
  public:
    using CursorShape = TerminalCursorShape;
    using MouseMode = TerminalMouseMode;
    using Damage = TerminalDamage;
    using ParserTap = TerminalFeed::ParserTap;

    explicit TerminalEmulator(int rows = 24, int columns = 80, QObject* parent = nullptr);
    ~TerminalEmulator() override;

    // --- process (each as TerminalProcess's own says) ---
    void start(const PtyLaunch& launch); // throws LaunchError
    void expectStart();
    QCoro::Task<> startOnPool(PtyLaunch launch); // throws LaunchError
    void terminate();
    bool isRunning() const;
    pid_t processId() const;
    bool runsForegroundJob() const;
    pid_t foregroundGroup() const;
    static bool awaitParsing(int ms);

    // --- input to the process ---
    // Every chunk of bytes bound for the process passes this hook first.
    void setWriteHook(std::function<void(const QByteArray&)> hook) { program.setWriteHook(std::move(hook)); }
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
    // Every piece of bytes meant for libvterm and every size it is given, in order, under the terminal's
    // lock (see TerminalFeed::ParserTap): a second libvterm fed the same (a test's) must show the same
    // screen.
    void setParserTap(ParserTap tap);
    // Only the main thread changes the size.
    int rows() const { return emulation.rows(); }
    int columns() const { return emulation.columns(); }

    // Keeps the output from changing the terminal while held: for reads that must agree with each other,
    // such as the copy a paint makes. Every single read takes it too. The parse gives way to a waiting
    // holder between its slices, so a hold waits for one slice at most.
    std::unique_lock<std::recursive_mutex> hold() const { return guard.hold(); }
    // The same, but only when no parse has the terminal now (check owns_lock()).
    std::unique_lock<std::recursive_mutex> tryHold() const { return guard.tryHold(); }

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
    int scrollbackLimit() const { return emulation.scrollbackLimit(); }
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
    // The program was told of something it may redraw for: a focus change, a mouse event, a new size.
    void redrawAsked();

  private:
    void report(const QByteArray& report);
    TerminalProcess::Slice parseSlice(PtyProcess* from);
    void parseRest(PtyProcess* from);
    void announceSoon();
    void announce();
    void announceNow(bool wait);
    void answer(const TerminalFeed::Answers& answers);
    void publish(QByteArrayView output = {});
    void copyScreen();
    bool onOwnThread() const;
    template <typename Call> QByteArray encoded(Call call);

    TerminalLock guard; // over what the parse touches: the feed and the encoder's libvterm
    TerminalFeed emulation;
    TerminalInputEncoder input;
    bool dark = true;
    Damage announcedDamage; // main thread

    // What the main thread reads without waiting for a parse (a parse may be put off the processor while it
    // holds a lock). Made from the feed under the lock at the end of every change, so a holder of the lock
    // finds it agrees with the screen.
    struct Published {
        int scrollbackLines = 0;
        long long dropped = 0;
        bool schemeReports = false;
        TerminalFeed::Modes modes;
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

    // Last: it goes first, and with it every parse, before what a parse touches.
    TerminalProcess program;
};

} // namespace corvask
