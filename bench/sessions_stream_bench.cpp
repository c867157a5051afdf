#ifdef CORVASK_BENCH_WIDGETS

#include "app/model/changes_state.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/model/worktree_state.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/corvask_app.h"
#include "app/shell/repository_window.h"
#include "bench/bench.h"
#include "bench/feeder_shell.h"
#include "bench/heartbeat.h"
#include "bench/process_memory.h"
#include "bench/repo_generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvask::bench {
namespace {

constexpr int sessionCount = 8;
// The stall probe's beat: the window's thread sleeps between beats, as it does while it waits for events.
constexpr int stallProbeMs = 2;
constexpr int hangLimitMs = 600'000;

// An interactive bash with none of the machine's start-up files and a prompt of its own.
const QByteArray shellScript =
    "PS1='READY> ' HISTFILE= INPUTRC=/dev/null exec /bin/bash --norc --noprofile -i";
const QByteArray prompt = "READY> ";
// What the typed command prints once its stream has ended: its echo shows `$((6*7))`, only its output 42.
const QByteArray endMark = "42-streamed";

// Watches a terminal's output, in order, for the end of the stream and the shell's prompt after it.
class StreamEnd {
  public:
    void feed(QByteArrayView chunk) {
        if (m_ended) return;
        m_tail.append(chunk);
        if (!m_marked) {
            const qsizetype at = m_tail.indexOf(endMark);
            if (at >= 0) {
                m_marked = true;
                m_tail.remove(0, at + endMark.size());
            }
        }
        if (m_marked && m_tail.contains(prompt)) m_ended = true;
        if (m_tail.size() > 64) m_tail.remove(0, m_tail.size() - 64);
    }
    bool ended() const { return m_ended; }

  private:
    QByteArray m_tail;
    bool m_marked = false;
    bool m_ended = false;
};

// One session of the window, watched from the keystroke: its output until the stream ended and the prompt
// came back, then its view until it painted that.
class WatchedSession : public QObject {
  public:
    explicit WatchedSession(std::shared_ptr<TerminalSession> watched) : session(std::move(watched)) {
        connect(&session->screen(), &TerminalEmulator::outputReceived, this,
                [this](const QByteArray& chunk) { end.feed(chunk); });
        view()->viewport()->installEventFilter(this);
    }
    ~WatchedSession() override {
        if (AgentTerminalView* shown = session->terminalView()) shown->viewport()->removeEventFilter(this);
    }

    AgentTerminalView* view() const { return session->terminalView(); }
    bool painted() const { return m_painted; }

    const std::shared_ptr<TerminalSession> session;
    StreamEnd end;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once the prompt is back no more output comes, so this paint reads the screen as it ends.
        if (event->type() == QEvent::Paint && end.ended()) m_painted = true;
        return QObject::eventFilter(watched, event);
    }

  private:
    bool m_painted = false;
};

void runEventsUntil(const std::function<bool()>& done, const char* what) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > hangLimitMs) qFatal("sessions-stream: %s never happened", what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

QString screenText(const TerminalEmulator& screen) {
    QString text;
    for (int line = screen.scrollbackLines(); line < screen.lineCount(); ++line)
        text += screen.lineText(line).text + QLatin1Char('\n');
    return text;
}

// The window as the program opens it on a small repository, at a desktop's size.
class StreamWindow {
  public:
    explicit StreamWindow(const QString& repo) {
        bool asked = false;
        Preferences::shared().whenLoaded(&app, [&] {
            app.launch({repo});
            asked = true;
        });
        runEventsUntil(
            [&] {
                if (!model && asked && !app.repositoryWindows().isEmpty())
                    model = RepositoryRegistry::shared().model(repo);
                return model && ChangesState::of(*model).hasLoaded() &&
                       !ChangesState::of(*model).isLoading() &&
                       !WorktreeState::of(*model).selectedPath().isEmpty();
            },
            "the window's first load");
        window = app.repositoryWindows().first();
        window->resize(1440, 900);
        window->show();
    }

    // `count` new shell sessions, as "New Shell Session" opens the first and splitting its pane the rest,
    // each shown at its prompt with the command typed, not yet entered.
    std::vector<std::unique_ptr<WatchedSession>> openTyped(int count, const QByteArray& command) {
        SessionStore& store = SessionStore::of(*model);
        const QString worktree = WorktreeState::of(*model).selectedPath();
        std::vector<std::unique_ptr<WatchedSession>> opened;
        for (int i = 0; i < count; ++i) {
            auto session =
                i == 0 ? store.open(SessionKind::shell, worktree, true)
                       : store.split(i % 2 ? PaneAxis::horizontal : PaneAxis::vertical, worktree, true);
            runEventsUntil([&] { return session->terminalView() && session->terminalView()->isVisible(); },
                           "a shown session");
            opened.push_back(std::make_unique<WatchedSession>(session));
        }
        for (const auto& each : opened) {
            TerminalEmulator& screen = each->session->screen();
            runEventsUntil([&] { return screenText(screen).contains(QString::fromLatin1(prompt.trimmed())); },
                           "the shell's prompt");
            screen.write(command);
            runEventsUntil([&] { return screenText(screen).contains(QStringLiteral("-streamed")); },
                           "the typed command's echo");
        }
        settle();
        return opened;
    }

    void close(std::vector<std::unique_ptr<WatchedSession>>& sessions) {
        SessionStore& store = SessionStore::of(*model);
        for (const auto& each : sessions)
            store.close(each->session);
        sessions.clear();
        // The next run starts once every shell of this one has been reaped.
        QElapsedTimer clock;
        clock.start();
        while (ProcessMemory::now().children > 0 && clock.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
    }

    static void settle() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

  private:
    const PrivateHome home;
    CorvaskApp app;
    RepositoryModel* model = nullptr;
    RepositoryWindow* window = nullptr;
};

void pressReturn(QWidget* view) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &release);
}

struct Timed {
    double ms = 0;
    double stallMs = 0;
    double ownStallMs = 0;
};

// From the Return keystroke into each session's view in turn until every one has painted the end of its
// stream, and the longest the window went without answering meanwhile.
Timed fromTheKeystroke(const std::vector<std::unique_ptr<WatchedSession>>& sessions) {
    Heartbeat heartbeat(stallProbeMs);
    heartbeat.start();
    QElapsedTimer clock;
    clock.start();
    for (const auto& each : sessions)
        pressReturn(each->view());
    runEventsUntil(
        [&] {
            return std::all_of(sessions.begin(), sessions.end(),
                               [](const auto& each) { return each->painted(); });
        },
        "the end of a stream painted");
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double stall = heartbeat.stopMs();
    return {ms, stall, heartbeat.longestOwnMs()};
}

// The same shell on ptys of their own, read into nothing by one thread: the command typed, then from the
// Return written to each in turn until every one printed its prompt after the stream.
double rawKeystroke(const QString& shell, const QByteArray& command, int count, winsize size) {
    const QByteArray path = shell.toLocal8Bit();
    std::vector<pollfd> masters;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        int master;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) std::abort();
        if (pid == 0) {
            execl(path.constData(), path.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The shells started next must not hold this one's terminal open past its hang-up.
        fcntl(master, F_SETFD, FD_CLOEXEC);
        masters.push_back({master, POLLIN, 0});
        children.push_back(pid);
    }
    std::vector<char> buffer(1 << 16);
    const auto readUntil = [&](pollfd& master, const QByteArray& wanted) {
        QByteArray seen;
        while (!seen.contains(wanted)) {
            const ssize_t got = read(master.fd, buffer.data(), buffer.size());
            if (got <= 0) qFatal("sessions-stream: the shell on a pty ended early");
            seen.append(buffer.data(), got);
        }
    };
    for (pollfd& master : masters) {
        readUntil(master, prompt);
        if (write(master.fd, command.constData(), size_t(command.size())) != command.size()) std::abort();
        readUntil(master, "-streamed");
    }
    QThread::msleep(200);
    std::vector<StreamEnd> ends(masters.size());
    QElapsedTimer clock;
    clock.start();
    for (pollfd& master : masters)
        if (write(master.fd, "\r", 1) != 1) std::abort();
    size_t open = masters.size();
    while (open > 0) {
        poll(masters.data(), masters.size(), -1);
        for (size_t i = 0; i < masters.size(); ++i) {
            pollfd& master = masters[i];
            if (ends[i].ended() || !(master.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = read(master.fd, buffer.data(), buffer.size());
            if (got <= 0) qFatal("sessions-stream: the shell on a pty ended early");
            ends[i].feed(QByteArrayView(buffer.data(), got));
            if (ends[i].ended()) {
                master.events = 0;
                --open;
            }
        }
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    for (size_t i = 0; i < masters.size(); ++i) {
        close(masters[i].fd); // the shell is hung up on
        int status;
        waitpid(children[i], &status, 0);
    }
    return ms;
}

// Sessions of a real window streaming lines as fast as their programs print them, timed from the Return
// keystroke that runs the typed command to the end of its output painted: short lines (`yes`), where a
// terminal's cost is per line, and long ones that wrap, where it is per byte. One session, and eight in
// split panes, each entered in turn. Against the same shell and keystroke on ptys read into nothing; and
// the longest the window went without answering meanwhile, with the time it waited for a processor
// taken out (machine load, not ours). The pty's own line discipline turns each line feed into CR LF at a
// cost of its own per line, which bounds short lines for any terminal: with `stty -onlcr` and the
// program writing CR LF itself, the same bytes arrive without it, and the terminal's own cost shows.
void sessionsStream(const Context& context) {
    const qsizetype size = context.size(25 << 20, 256 << 10);
    const QByteArray longLine =
        "A long line of words as a build log or a listing prints them, running well past the width of "
        "the terminal so that each one wraps onto the next row and then onto a third row of the screen.";
    struct Case {
        const char* name;
        QByteArray stream;
    };
    const QByteArray head = " | /usr/bin/head -c " + QByteArray::number(size);
    const Case cases[] = {
        {"short lines", "/usr/bin/yes" + head},
        {"short lines, -onlcr", "stty -onlcr; /usr/bin/yes \"$(printf 'y\\r')\"" + head + "; stty onlcr"},
        {"long lines", "/usr/bin/yes '" + longLine + "'" + head},
        {"long lines, -onlcr",
         "stty -onlcr; /usr/bin/yes \"$(printf '" + longLine + "\\r')\"" + head + "; stty onlcr"},
    };
    RepoShape shape;
    shape.commits = 1;
    shape.files = 20;
    const QString repo = generatedRepository(context, shape);
    const FeederShell shell(shellScript);
    StreamWindow window(repo);
    const int runs = context.quick ? 1 : 5;
    for (const Case& streamed : cases) {
        const QByteArray command = streamed.stream + "; echo $((6*7))-streamed";
        for (const int count : {1, sessionCount}) {
            QList<double> ours;
            QList<double> raw;
            QList<double> stalls;
            QList<double> ownStalls;
            QString each;
            winsize ptySize{};
            for (int run = 0; run < runs; ++run) {
                auto sessions = window.openTyped(count, command);
                const TerminalEmulator& screen = sessions.front()->session->screen();
                ptySize.ws_row = ushort(screen.rows());
                ptySize.ws_col = ushort(screen.columns());
                const Timed timed = fromTheKeystroke(sessions);
                window.close(sessions);
                ours.append(timed.ms);
                stalls.append(timed.stallMs);
                ownStalls.append(timed.ownStallMs);
                each += QStringLiteral(" %1 (%2 without the waits for a processor)")
                            .arg(timed.stallMs, 0, 'f', 1)
                            .arg(timed.ownStallMs, 0, 'f', 1);
                raw.append(rawKeystroke(shell.program(), command, count, ptySize));
            }
            const QString name = QStringLiteral("sessions-stream (%1 × %2 MB of %3")
                                     .arg(count)
                                     .arg(double(size) / (1 << 20), 0, 'g', 3)
                                     .arg(QLatin1String(streamed.name));
            const auto rate = [&](double ms) { return double(size) / (1 << 20) / (ms / 1000); };
            std::printf(
                "%s): from the Return keystroke to the end painted, %.1f MB/s a session (%dx%d cells), "
                "pty-read %.1f MB/s; worst gaps in ms%s\n",
                qPrintable(name), rate(median(ours)), ptySize.ws_col, ptySize.ws_row, rate(median(raw)),
                qPrintable(each));
            report(name + QLatin1Char(')'), median(ours), median(raw), 10, QStringLiteral("pty-read"));
            report(name + QStringLiteral(", longest stall)"), median(ownStalls), 50, 1,
                   QStringLiteral("budget"));
        }
    }
}

} // namespace

CORVASK_BENCHMARK("sessions-stream", sessionsStream);

} // namespace corvask::bench

#endif
