#include "bench/bench.h"
#include "bench/terminal_text.h"

#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

namespace corvask::bench {
namespace {

QString writeFile(const QTemporaryDir& folder, const QByteArray& bytes) {
    const QString path = folder.filePath(QStringLiteral("output.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
    return path;
}

void catThroughTerminal(const QString& path) {
    TerminalEmulator terminal(24, 80);
    QEventLoop loop;
    QObject::connect(&terminal, &TerminalEmulator::finished, &loop, &QEventLoop::quit);
    PtyLaunch launch;
    launch.program = QStringLiteral("/bin/cat");
    launch.arguments = {path};
    terminal.start(launch);
    loop.exec();
}

// The same program on a pty, read into nothing.
void catIntoNothing(const QString& path) {
    const QByteArray file = path.toLocal8Bit();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        execl("/bin/cat", "cat", file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    char buffer[1 << 16];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    close(master);
    int status;
    waitpid(pid, &status, 0);
}

// libvterm by itself, set up as the terminal sets it up, fed the same bytes in the terminal's slices with
// nothing of ours around it. With `screen`, libvterm's own screen keeps the cells, which the terminal
// does not use: it keeps its screen itself. With `screen` false, only its parser and state run, over a
// screen that keeps nothing: what libvterm costs when it carries out every byte itself.
void feedLibvterm(const QByteArray& bytes, bool screen) {
    static const VTermScreenCallbacks screenCallbacks = {
        .damage = [](VTermRect, void*) { return 1; },
        .moverect = nullptr,
        .movecursor = [](VTermPos, VTermPos, int, void*) { return 1; },
        .settermprop = [](VTermProp, VTermValue*, void*) { return 1; },
        .bell = [](void*) { return 1; },
        .resize = nullptr,
        .sb_pushline = [](int, const VTermScreenCell*, void*) { return 1; },
        .sb_popline = [](int, VTermScreenCell*, void*) { return 0; },
    };
    static const VTermStateCallbacks stateCallbacks = {
        .putglyph = [](VTermGlyphInfo*, VTermPos, void*) { return 1; },
        .movecursor = [](VTermPos, VTermPos, int, void*) { return 1; },
        .scrollrect = [](VTermRect, int, int, void*) { return 1; },
        .moverect = nullptr,
        .erase = [](VTermRect, int, void*) { return 1; },
        .initpen = [](void*) { return 1; },
        .setpenattr = [](VTermAttr, VTermValue*, void*) { return 1; },
        .settermprop = [](VTermProp, VTermValue*, void*) { return 1; },
        .bell = [](void*) { return 1; },
        .resize = nullptr,
        .setlineinfo = nullptr,
    };
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(
        vt, [](const char*, size_t, void*) {}, nullptr);
    VTermState* state = vterm_obtain_state(vt);
    VTermScreen* shown = nullptr;
    if (screen) {
        shown = vterm_obtain_screen(vt);
        vterm_screen_set_callbacks(shown, &screenCallbacks, nullptr);
        vterm_screen_set_damage_merge(shown, VTERM_DAMAGE_SCREEN);
        vterm_screen_enable_altscreen(shown, 1);
    } else {
        vterm_state_set_callbacks(state, &stateCallbacks, nullptr);
    }
    vterm_state_set_bold_highbright(state, 1);
    if (shown)
        vterm_screen_reset(shown, 1);
    else
        vterm_state_reset(state, 1);
    constexpr qsizetype slice = 1 << 14;
    for (qsizetype at = 0; at < bytes.size(); at += slice) {
        vterm_input_write(vt, bytes.constData() + at,
                          static_cast<size_t>(std::min(slice, bytes.size() - at)));
        if (shown) vterm_screen_flush_damage(shown);
    }
    vterm_free(vt);
}

// Figures for reference, with no target: none of this is the terminal's own code.
void libvtermThroughput(const Context& context) {
    QTemporaryDir folder;
    const QByteArray bytes = mixedTerminalText(context.size(100, 1) << 20);
    const QString path = writeFile(folder, bytes);
    const int runs = context.quick ? 1 : 5;
    const auto [screen, plain] = medianPairMs(
        runs, [&] { feedLibvterm(bytes, true); }, [&] { catIntoNothing(path); });
    const auto [state, plainAgain] = medianPairMs(
        runs, [&] { feedLibvterm(bytes, false); }, [&] { catIntoNothing(path); });
    std::printf("terminal-throughput (libvterm alone): %.2f ms, pty-read %.2f ms, for reference: what "
                "libvterm's own screen would cost, which the terminal does not use\n",
                screen, plain);
    std::printf("terminal-throughput (libvterm's parser and state alone): %.2f ms, pty-read %.2f ms, for "
                "reference: libvterm carrying out every byte itself\n",
                state, plainAgain);
}

void throughput(const Context& context) {
    QTemporaryDir folder;
    const QString path = writeFile(folder, mixedTerminalText(context.size(100, 1) << 20));
    const int runs = context.quick ? 1 : 5;
    const auto [ours, plain] = medianPairMs(
        runs, [&] { catThroughTerminal(path); }, [&] { catIntoNothing(path); });
    report(QStringLiteral("terminal-throughput"), ours, plain, 2, QStringLiteral("pty-read"));
}

// Short lines as `yes` prints them, once the pty has made each line feed CR LF, fed to the terminal in the
// slices its parse takes: what a line scrolled in costs the terminal, without the pty, whose line
// discipline costs a short line more than the terminal does. Against libvterm's parser and state by
// themselves, over a screen that keeps nothing, fed the same: the least a line costs that libvterm sees.
void shortLines(const Context& context) {
    const qsizetype size = context.size(25 << 20, 64 << 10);
    QByteArray bytes;
    bytes.reserve(size + 3);
    while (bytes.size() < size)
        bytes += "y\r\n";
    constexpr qsizetype slice = 1 << 14;
    const auto [ours, alone] = medianPairMs(
        context.quick ? 1 : 3,
        [&] {
            TerminalEmulator terminal(24, 80);
            for (qsizetype at = 0; at < bytes.size(); at += slice)
                terminal.feed(QByteArrayView(bytes).sliced(at, std::min(slice, bytes.size() - at)));
        },
        [&] { feedLibvterm(bytes, false); });
    std::printf("terminal-short-lines: %.1f MB/s, libvterm's parser and state alone %.1f MB/s\n",
                double(size) / (1 << 20) / (ours / 1000), double(size) / (1 << 20) / (alone / 1000));
    report(QStringLiteral("terminal-short-lines"), ours, alone, 2, QStringLiteral("libvterm"));
}

// A full screen of coloured words as highlighted code and listings show them: the 16 colours, bold, a few
// 256-colour and true colours of a theme, underlined and highlighted stretches. Each row is placed with
// a cursor move, so feeding it never scrolls.
QByteArray colouredScreen(int rows, int columns, int frame) {
    static const QByteArray styles[] = {
        "\x1b[31m",
        "\x1b[32m",
        "\x1b[1;33m",
        "\x1b[34m",
        "\x1b[35m",
        "\x1b[36m",
        "\x1b[1;37m",
        "\x1b[90m",
        "\x1b[38;5;208m",
        "\x1b[38;5;141m",
        "\x1b[1;38;5;81m",
        "\x1b[38;5;244m",
        "\x1b[38;2;230;219;116m",
        "\x1b[38;2;166;226;46m",
        "\x1b[3;38;2;117;113;94m",
        "\x1b[4;38;2;249;38;114m",
        "\x1b[30;43m",
        "\x1b[97;41m",
        "",
        "",
    };
    constexpr int styleCount = sizeof styles / sizeof styles[0];
    QByteArray out = "\x1b[H";
    for (int row = 0; row < rows; ++row) {
        out += "\x1b[" + QByteArray::number(row + 1) + ";1H";
        int used = 0;
        for (int word = 0; used < columns; ++word) {
            out += styles[(row * 7 + word * 3 + frame) % styleCount];
            const QByteArray text = QByteArray("token_") + QByteArray::number((row + word + frame) % 1000);
            const int length = std::min<int>(static_cast<int>(text.size()), columns - used);
            out += text.left(length) + "\x1b[0m";
            used += length;
            if (used < columns) {
                out += ' ';
                ++used;
            }
        }
    }
    return out;
}

void paint(const Context& context) {
    const int rows = 60;
    const int columns = 200;
    const int frames = context.size(100, 3);

    TerminalEmulator shown;
    TerminalView view(&shown);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    view.setTerminalFont(font);
    const QSizeF cell = view.cellSize();
    view.resize(static_cast<int>(std::ceil(columns * cell.width())) +
                    view.verticalScrollBar()->sizeHint().width() + 1,
                static_cast<int>(std::ceil(rows * cell.height())) + 1);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // The view sizes its terminal once the layout has settled.
    for (int turn = 0; turn < 100 && (shown.rows() != rows || shown.columns() != columns); ++turn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 10);
    if (shown.rows() != rows || shown.columns() != columns) std::abort();
    QImage image(view.viewport()->size(), QImage::Format_RGB32);

    std::vector<QByteArray> screens;
    for (int frame = 0; frame < frames; ++frame)
        screens.push_back(colouredScreen(rows, columns, frame));

    // The paint alone, each frame's screen fed outside the clock, against the frame it must fit in: a
    // flood of output repaints the whole screen at every frame, and the parse and the compositor need
    // the rest of it.
    QList<double> paints;
    for (int frame = 0; frame < frames; ++frame) {
        shown.feed(screens[frame]);
        QElapsedTimer clock;
        clock.start();
        view.viewport()->render(&image);
        paints.append(double(clock.nsecsElapsed()) / 1e6);
    }
    constexpr double frameMs = 16;
    report(QStringLiteral("terminal-paint"), median(paints), frameMs, 0.25, QStringLiteral("frame"));
}

} // namespace

CORVASK_BENCHMARK("terminal-throughput", throughput);
CORVASK_BENCHMARK("terminal-libvterm", libvtermThroughput);
CORVASK_BENCHMARK("terminal-paint", paint);
CORVASK_BENCHMARK("terminal-short-lines", shortLines);

} // namespace corvask::bench
