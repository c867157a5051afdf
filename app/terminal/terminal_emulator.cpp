#include "app/terminal/terminal_emulator.h"

#include "app/terminal/terminal_paste.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <mutex>

namespace corvask {

namespace {

// Parsed under one hold of the lock, so a paint waits little for it.
constexpr qsizetype sliceSize = 1 << 14;
// Parsed output the main thread has not announced yet; past it the parse waits, and so does the program.
constexpr qsizetype mostUnannounced = 1 << 20;

} // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns, QObject* parent)
    : QObject(parent), emulation(rows, columns), input(emulation.vterm(), emulation.libvtermOutput()),
      program(emulation.rows(), emulation.columns(), guard,
              TerminalProcess::Parser{[this](PtyProcess* from) { return parseSlice(from); },
                                      [this](PtyProcess* from) { parseRest(from); }}) {
    connect(&program, &TerminalProcess::finished, this, &TerminalEmulator::finished);
}

// The program goes first, being the last member: it cuts every link, so that no parse is left running
// into what the others hold.
TerminalEmulator::~TerminalEmulator() = default;

// --- process ---

void TerminalEmulator::start(const PtyLaunch& launch) {
    program.start(launch);
}

void TerminalEmulator::expectStart() {
    program.expectStart();
}

QCoro::Task<> TerminalEmulator::startOnPool(PtyLaunch launch) {
    return program.startOnPool(std::move(launch));
}

void TerminalEmulator::terminate() {
    program.terminate();
}

bool TerminalEmulator::isRunning() const {
    return program.isRunning();
}

pid_t TerminalEmulator::processId() const {
    return program.processId();
}

bool TerminalEmulator::runsForegroundJob() const {
    return program.runsForegroundJob();
}

pid_t TerminalEmulator::foregroundGroup() const {
    return program.foregroundGroup();
}

bool TerminalEmulator::awaitParsing(int ms) {
    return TerminalProcess::awaitParsing(ms);
}

bool TerminalEmulator::onOwnThread() const {
    return QThread::currentThread() == thread();
}

// Taking the bytes and parsing them is one step under the lock, so parses on two threads keep the order.
TerminalProcess::Slice TerminalEmulator::parseSlice(PtyProcess* from) {
    using Slice = TerminalProcess::Slice;
    std::unique_lock held = guard.takeForSlice();
    if (!program.isCurrent(from)) {
        // A replaced process's output is dropped, so its reader never waits for room and goes on to reap it.
        from->takeOutput(std::numeric_limits<qsizetype>::max());
        return Slice::none;
    }
    bool full = false;
    {
        std::lock_guard lock(unannouncedGuard);
        full = unannounced.output.size() >= mostUnannounced;
    }
    if (full) {
        held.unlock();
        announceSoon();
        return Slice::full;
    }
    const QByteArray chunk = from->takeOutput(sliceSize);
    if (chunk.isEmpty()) return Slice::none;
    answer(emulation.write(chunk.constData(), chunk.size()));
    if (screenCopyWanted.exchange(false)) copyScreen();
    publish(chunk);
    held.unlock();
    announceSoon();
    return Slice::parsed;
}

// On the main thread, once the program ended: the output a parse of early output may have left.
void TerminalEmulator::parseRest(PtyProcess* from) {
    using Slice = TerminalProcess::Slice;
    for (Slice slice = parseSlice(from); slice != Slice::none; slice = parseSlice(from))
        if (slice == Slice::full) announceNow(true);
    announceNow(true);
}

void TerminalEmulator::announceSoon() {
    if (onOwnThread()) return; // the caller announces
    if (!announcing.exchange(true))
        QMetaObject::invokeMethod(this, &TerminalEmulator::announce, Qt::QueuedConnection);
}

void TerminalEmulator::announce() {
    announceNow(false);
}

// On the main thread: everything the output changed since the last announcement, in one go. Unless told
// to wait, a parse holding what waits puts the announcement off a little rather than stall the window.
void TerminalEmulator::announceNow(bool wait) {
    Unannounced taken;
    bool more = false;
    {
        std::unique_lock lock(unannouncedGuard, std::defer_lock);
        if (wait) {
            lock.lock();
        } else if (!lock.try_lock()) {
            QTimer::singleShot(1, this, &TerminalEmulator::announce);
            return;
        }
        std::swap(taken, unannounced);
        // While output goes on arriving from the pool, what it parses is announced a couple of
        // milliseconds at a time, far within a frame: an announcement after each slice woke this thread
        // so often that the wakes cost the parse a twentieth of its time.
        more = !wait && !taken.output.isEmpty();
        announcing = more;
    }
    if (more) QTimer::singleShot(2, this, &TerminalEmulator::announce);
    announcedDamage.add(taken.damage);
    const QByteArray& output = taken.output;
    const bool titled = taken.titleChanged;
    const int bells = taken.bells;
    const QString newTitle = titled ? title() : QString();
    if (!output.isEmpty()) Q_EMIT outputReceived(output);
    if (titled) Q_EMIT titleChanged(newTitle);
    for (int i = 0; i < bells; ++i)
        Q_EMIT bell();
    Q_EMIT screenChanged();
    announcedDamage = {};
}

// --- input to the process ---

void TerminalEmulator::write(const QByteArray& bytes) {
    program.write(bytes);
}

// libvterm's answer to a key or mouse event, taken while the parse is held off.
template <typename Call> QByteArray TerminalEmulator::encoded(Call call) {
    const auto held = hold();
    return call();
}

void TerminalEmulator::sendKey(TerminalKey key, TerminalModifiers modifiers) {
    write(encoded([&] { return input.key(key, modifiers); }));
}

void TerminalEmulator::sendCharacter(char32_t character, TerminalModifiers modifiers) {
    write(encoded([&] { return input.character(character, modifiers); }));
}

bool TerminalEmulator::bracketedPasteEnabled() {
    const auto held = hold();
    return input.bracketedPasteEnabled();
}

void TerminalEmulator::paste(const QString& text) {
    const QByteArray body = TerminalPaste::filtered(text).toUtf8();
    if (body.isEmpty()) return;
    write(encoded([&] { return input.pasted(body); }));
}

void TerminalEmulator::mouseMove(int row, int column, TerminalModifiers modifiers) {
    report(encoded([&] { return input.mouseMove(row, column, modifiers); }));
}

void TerminalEmulator::mouseButton(int button, bool pressed, TerminalModifiers modifiers) {
    report(encoded([&] { return input.mouseButton(button, pressed, modifiers); }));
}

void TerminalEmulator::focusChanged(bool focused) {
    report(encoded([&] { return input.focus(focused); }));
}

void TerminalEmulator::report(const QByteArray& report) {
    if (report.isEmpty()) return; // the program did not ask for such reports
    write(report);
    Q_EMIT redrawAsked();
}

// --- light or dark ---

void TerminalEmulator::setDarkScheme(bool isDark) {
    const auto held = hold();
    if (dark == isDark) return;
    dark = isDark;
    if (emulation.schemeReportsEnabled()) reportScheme();
}

void TerminalEmulator::setColors(const TerminalColorQuery::Colors& colors) {
    const auto held = hold();
    emulation.setColors(colors);
}

void TerminalEmulator::reportScheme() {
    program.reply(dark ? QByteArrayLiteral("\x1b[?997;1n") : QByteArrayLiteral("\x1b[?997;2n"));
}

// Under the lock, after a write to the feed.
void TerminalEmulator::answer(const TerminalFeed::Answers& answers) {
    program.reply(answers.bytes);
    for (int i = 0; i < answers.schemeQueries; ++i)
        reportScheme();
}

// --- output ---

void TerminalEmulator::feed(QByteArrayView bytes) {
    {
        const auto held = hold();
        answer(emulation.write(bytes.data(), bytes.size()));
        publish();
    }
    announceNow(true);
}

// Under the lock, between two slices.
void TerminalEmulator::copyScreen() {
    auto made = std::make_shared<ScreenCopy>();
    const TerminalFeed::Modes& modes = emulation.modes();
    made->rows = emulation.rows();
    made->columns = emulation.columns();
    made->scrollbackLines = emulation.scrollbackLines();
    made->cells.resize(static_cast<size_t>(made->rows));
    for (int row = 0; row < made->rows; ++row)
        emulation.lineCells(made->scrollbackLines + row, made->cells[static_cast<size_t>(row)]);
    made->cursor = {made->scrollbackLines + modes.cursorRow, modes.cursorColumn};
    made->cursorVisible = modes.cursorShown;
    made->cursorShape = modes.shape;
    lastScreenCopy.store(std::move(made));
}

// Under the lock, after every change.
void TerminalEmulator::publish(QByteArrayView output) {
    auto made = std::make_shared<Published>();
    Published& p = *made;
    p.scrollbackLines = emulation.scrollbackLines();
    p.dropped = emulation.droppedLines();
    p.schemeReports = emulation.schemeReportsEnabled();
    p.modes = emulation.modes();
    published.store(std::move(made));
    std::lock_guard lock(unannouncedGuard);
    Unannounced& u = unannounced;
    const TerminalFeed::Changes changes = emulation.takeChanges();
    u.output.append(output.data(), output.size());
    u.damage.add(changes.damage);
    u.titleChanged |= changes.titleChanged;
    u.bells += changes.bells;
}

void TerminalEmulator::setParserTap(ParserTap tapIn) {
    const auto held = hold();
    emulation.setParserTap(std::move(tapIn));
}

void TerminalEmulator::resize(int rows, int columns) {
    rows = std::max(rows, 1);
    columns = std::max(columns, TerminalFeed::fewestColumns);
    if (rows == emulation.rows() && columns == emulation.columns()) return;
    auto held = hold();
    emulation.resize(rows, columns);
    program.resize(rows, columns);
    publish();
    held.unlock();
    announceNow(true);
    if (isRunning()) Q_EMIT redrawAsked(); // the program draws its screen again at the new size
}

// --- contents ---

void TerminalEmulator::setScrollbackLimit(int lines) {
    const auto held = hold();
    emulation.setScrollbackLimit(lines);
    publish();
}

void TerminalEmulator::clearScrollback() {
    {
        const auto held = hold();
        emulation.clearScrollback();
        publish();
    }
    announceNow(true);
}

int TerminalEmulator::scrollbackLines() const {
    return published.load()->scrollbackLines;
}

long long TerminalEmulator::droppedLines() const {
    return published.load()->dropped;
}

int TerminalEmulator::lineCount() const {
    return published.load()->scrollbackLines + emulation.rows();
}

QString TerminalEmulator::title() const {
    return published.load()->modes.title;
}

TerminalPosition TerminalEmulator::cursor() const {
    const auto shown = published.load();
    return {shown->scrollbackLines + shown->modes.cursorRow, shown->modes.cursorColumn};
}

bool TerminalEmulator::cursorVisible() const {
    return published.load()->modes.cursorShown;
}

bool TerminalEmulator::cursorBlinks() const {
    return published.load()->modes.cursorBlinking;
}

TerminalEmulator::CursorShape TerminalEmulator::cursorShape() const {
    return published.load()->modes.shape;
}

TerminalEmulator::MouseMode TerminalEmulator::mouseMode() const {
    return published.load()->modes.mouse;
}

bool TerminalEmulator::alternateScreen() const {
    return published.load()->modes.altScreen;
}

bool TerminalEmulator::reverseVideo() const {
    return published.load()->modes.reverse;
}

bool TerminalEmulator::schemeReportsEnabled() const {
    return published.load()->schemeReports;
}

void TerminalEmulator::lineCells(int line, std::vector<TerminalCell>& cells) const {
    const auto held = hold();
    emulation.lineCells(line, cells);
}

TerminalLineText TerminalEmulator::lineText(int line) const {
    const auto held = hold();
    return emulation.lineText(line);
}

bool TerminalEmulator::isWrapped(int line) const {
    const auto held = hold();
    return emulation.isWrapped(line);
}

QString TerminalEmulator::text(TerminalPosition from, TerminalPosition to) const {
    const auto held = hold();
    if (to < from) std::swap(from, to);
    from.line = std::clamp(from.line, 0, emulation.lineCount() - 1);
    to.line = std::clamp(to.line, 0, emulation.lineCount() - 1);
    QString out;
    for (int line = from.line; line <= to.line; ++line) {
        const TerminalLineText row = lineText(line);
        const int start = line == from.line ? row.offsetOf(from.column) : 0;
        const int end = line == to.line ? row.offsetOf(to.column) : static_cast<int>(row.text.size());
        if (end > start) out += row.text.mid(start, end - start);
        if (line == to.line) break;
        if (isWrapped(line)) {
            // The wrapped row's trailing blanks are real text, trimmed from `row`.
            const int shown = row.columns.back();
            if (shown < emulation.columns()) out += QString(emulation.columns() - shown, QLatin1Char(' '));
        } else {
            out += QLatin1Char('\n');
        }
    }
    return out;
}

std::vector<int> TerminalEmulator::matchesIn(int line, const QString& needle,
                                             Qt::CaseSensitivity sensitivity) const {
    if (needle.isEmpty()) return {};
    return matchesIn(lineText(line), needle, sensitivity);
}

std::vector<int> TerminalEmulator::matchesIn(const TerminalLineText& row, const QString& needle,
                                             Qt::CaseSensitivity sensitivity) {
    std::vector<int> found;
    if (needle.isEmpty()) return found;
    for (qsizetype at = row.text.indexOf(needle, 0, sensitivity); at >= 0;
         at = row.text.indexOf(needle, at + 1, sensitivity))
        found.push_back(row.columns[static_cast<size_t>(at)]);
    return found;
}

std::optional<TerminalPosition> TerminalEmulator::find(const QString& needle, TerminalPosition from,
                                                       bool backward, Qt::CaseSensitivity sensitivity) const {
    const auto held = hold();
    const int count = emulation.lineCount();
    if (needle.isEmpty() || count == 0) return std::nullopt;
    from.line = std::clamp(from.line, 0, count - 1);
    for (int step = 0; step <= count; ++step) {
        const int line = backward ? ((from.line - step) % count + count) % count : (from.line + step) % count;
        const std::vector<int> columns = matchesIn(line, needle, sensitivity);
        if (columns.empty()) continue;
        if (!backward) {
            for (int column : columns)
                if (step > 0 || column > from.column) return TerminalPosition{line, column};
            if (step == count) return TerminalPosition{line, columns.front()};
        } else {
            for (auto it = columns.rbegin(); it != columns.rend(); ++it)
                if (step > 0 || *it < from.column) return TerminalPosition{line, *it};
            if (step == count) return TerminalPosition{line, columns.back()};
        }
    }
    return std::nullopt;
}

} // namespace corvask
