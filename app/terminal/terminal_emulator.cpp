#include "app/terminal/terminal_emulator.h"

#include "app/model/git_pool.h"
#include "app/terminal/terminal_paste.h"
#include "app/terminal/terminal_pen_codes.h"
#include "app/terminal/terminal_screen.h"
#include "app/terminal/terminal_text_scan.h"
#include "kit/process/child_process.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <vterm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace corvask {

namespace {

// Parsed under one hold of the lock, so a paint waits little for it.
constexpr qsizetype sliceSize = 1 << 14;
// Parsed output the main thread has not announced yet; past it the parse waits, and so does the program.
constexpr qsizetype mostUnannounced = 1 << 20;
constexpr int fewestColumns = 2; // libvterm crashes on a wide character that has no two columns

static_assert(TerminalCell::maxChars == VTERM_MAX_CHARS_PER_CELL);

// A colour holding libvterm's bytes (its type where our kind goes) as ours, taken as the four bytes it
// is. Without branches: neighbouring cells change colours all the time, which a branch would guess wrong.
template <int DefaultFlag> TerminalColor adopted(TerminalColor color) {
    using Kind = TerminalColor::Kind;
    // For each of libvterm's types, our kind in the first byte and which of the others it keeps (an
    // index keeps the second, an exact colour all three).
    static constexpr auto adopting = [] {
        std::array<quint32, 8> out{};
        for (int type = 0; type < 8; ++type)
            out[size_t(type)] = (type & DefaultFlag)           ? quint32(Kind::defaultColor)
                                : (type & VTERM_COLOR_INDEXED) ? 0x0000ff00u | quint32(Kind::indexed)
                                                               : 0xffffff00u | quint32(Kind::rgb);
        return out;
    }();
    static_assert(offsetof(TerminalColor, red) == 1);
    const auto bytes = std::bit_cast<quint32>(color);
    const quint32 rule = adopting[bytes & 7];
    return std::bit_cast<TerminalColor>((bytes & rule & 0xffffff00u) | (rule & 0xffu));
}

// The screen keeps colours as libvterm gives them, and a cell's characters as libvterm's screen does: a
// cell read is put right (adopted) in place, its colours given our kinds and what follows its last
// character (left from an earlier cell) cleared. The scroll-back keeps its lines as the screen gave them
// and adopts their cells only when they are read: a flood pushes far more lines than are ever read.
static_assert(sizeof(TerminalColor) == sizeof(VTermColor));
static_assert(offsetof(VTermColor, indexed.idx) == offsetof(VTermColor, rgb.red));

void adopt(TerminalCell& cell) {
    if (cell.chars[1] == 0) {
        std::fill(cell.chars.begin() + 2, cell.chars.end(), 0); // a cell of one character, as most are
    } else {
        char32_t keep = ~char32_t(0);
        for (char32_t& c : cell.chars) {
            c &= keep;
            keep &= c != 0 ? ~char32_t(0) : 0;
        }
    }
    cell.foreground = adopted<VTERM_COLOR_DEFAULT_FG>(cell.foreground);
    cell.background = adopted<VTERM_COLOR_DEFAULT_BG>(cell.background);
}

// An empty cell in the default colours, as libvterm gives them.
TerminalCell blankCell(const VTermColor& defaultForeground, const VTermColor& defaultBackground) {
    TerminalCell out{};
    out.foreground = TerminalScreen::keptColor(defaultForeground);
    out.background = TerminalScreen::keptColor(defaultBackground);
    return out;
}

// libvterm reads UTF-8 with leads of up to six bytes.
int utf8Length(unsigned char lead) {
    return lead >= 0xfe   ? 0
           : lead >= 0xfc ? 6
           : lead >= 0xf8 ? 5
           : lead >= 0xf0 ? 4
           : lead >= 0xe0 ? 3
           : lead >= 0xc0 ? 2
                          : 0;
}

// Where the last character starts when it is still unfinished at `size` (`size` when it is not).
qsizetype unfinishedFrom(const char* data, qsizetype size) {
    for (qsizetype back = 1; back <= 6 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(data[size - back]);
        if ((c & 0xc0) == 0x80) continue;
        return back < utf8Length(c) ? size - back : size;
    }
    return size;
}

// The bytes with the characters a control (DEL among them) or an escape cuts short dropped, and those
// another character cuts short written as the replacement character (as libvterm shows them), so that
// none of them is left unfinished before a control; null when there are none. `following` is the
// byte the next write begins with (a space when nothing waits): a character that what waits cuts short
// is settled too, or libvterm would hold it unfinished over the end of this write.
std::optional<QByteArray> withCutCharactersSettled(const char* data, qsizetype size,
                                                   unsigned char following) {
    std::optional<QByteArray> out;
    qsizetype copied = 0;
    for (qsizetype at = 0; at < size; ++at) {
        at = asciiEnd(data + at, data + size) - data;
        if (at == size) break;
        const int length = utf8Length(static_cast<unsigned char>(data[at]));
        if (length == 0) continue;
        qsizetype end = at + 1;
        while (end < size && end < at + length && (static_cast<unsigned char>(data[end]) & 0xc0) == 0x80)
            ++end;
        const auto next = end < size ? static_cast<unsigned char>(data[end]) : following;
        if (end - at < length && (next < 0x20 || next == 0x7f || next >= 0xc0)) {
            if (!out) out.emplace();
            out->append(data + copied, at - copied);
            if (next >= 0xc0) out->append("\xef\xbf\xbd");
            copied = end;
        }
        at = end - 1;
    }
    if (out) out->append(data + copied, size - copied);
    return out;
}

// Whether the next text libvterm is given after `from` begins with printable ASCII, colour codes before
// it: then it forgets the character before `from` without joining anything to it, and that character
// need not be printed by libvterm.
bool asciiTextFollows(const char* from, const char* end) {
    for (PlainCsi csi = plainCsiAt(from, end); csi.end && csi.final() == 'm'; csi = plainCsiAt(from, end))
        from = csi.end;
    return from < end && *from >= 0x20 && *from < 0x7f;
}

// CSI n C, in `out`; its length.
int cursorForward(std::array<char, 16>& out, int count) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count > 0);
    int length = 0;
    out[length++] = '\x1b';
    out[length++] = '[';
    while (n > 0)
        out[length++] = digits[--n];
    out[length++] = 'C';
    return length;
}

VTermKey vtermKey(TerminalKey key) {
    switch (key) {
    case TerminalKey::enter:
        return VTERM_KEY_ENTER;
    case TerminalKey::keypadEnter:
        return VTERM_KEY_KP_ENTER;
    case TerminalKey::tab:
        return VTERM_KEY_TAB;
    case TerminalKey::backspace:
        return VTERM_KEY_BACKSPACE;
    case TerminalKey::escape:
        return VTERM_KEY_ESCAPE;
    case TerminalKey::up:
        return VTERM_KEY_UP;
    case TerminalKey::down:
        return VTERM_KEY_DOWN;
    case TerminalKey::left:
        return VTERM_KEY_LEFT;
    case TerminalKey::right:
        return VTERM_KEY_RIGHT;
    case TerminalKey::insert:
        return VTERM_KEY_INS;
    case TerminalKey::deleteKey:
        return VTERM_KEY_DEL;
    case TerminalKey::home:
        return VTERM_KEY_HOME;
    case TerminalKey::end:
        return VTERM_KEY_END;
    case TerminalKey::pageUp:
        return VTERM_KEY_PAGEUP;
    case TerminalKey::pageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        break;
    }
    const int function = static_cast<int>(key) - static_cast<int>(TerminalKey::f1) + 1;
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(function));
}

VTermModifier vtermModifiers(TerminalModifiers modifiers) {
    int out = VTERM_MOD_NONE;
    if (modifiers & TerminalModifier::shift) out |= VTERM_MOD_SHIFT;
    if (modifiers & TerminalModifier::alt) out |= VTERM_MOD_ALT;
    if (modifiers & TerminalModifier::control) out |= VTERM_MOD_CTRL;
    return static_cast<VTermModifier>(out);
}

} // namespace

struct TerminalEmulator::Callbacks {
    static int onMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user);
    static int onProperty(VTermProp prop, VTermValue* value, void* user);
    static int onBell(void* user);
    static void onPushLine(const TerminalCell* cells, int count, void* user);
    static bool onPopLine(int columns, std::vector<TerminalCell>& cells, void* user);
    static void onOutput(const char* bytes, size_t length, void* user);
    static int onOsc(const char* command, size_t length, void* user);
};

TerminalEmulator::TerminalEmulator(int rows, int columns, QObject* parent)
    : QObject(parent), rowCount(std::max(rows, 1)), columnCount(std::max(columns, fewestColumns)) {
    TerminalScreen::Callbacks callbacks;
    callbacks.moveCursor = &Callbacks::onMoveCursor;
    callbacks.property = &Callbacks::onProperty;
    callbacks.bell = &Callbacks::onBell;
    callbacks.pushLine = &Callbacks::onPushLine;
    callbacks.popLine = &Callbacks::onPopLine;
    vt = vterm_new(rowCount, columnCount);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Callbacks::onOutput, this);
    state = vterm_obtain_state(vt);
    static constexpr VTermParserCallbacks unrecognised{.osc = &Callbacks::onOsc};
    vterm_state_set_unrecognised_fallbacks(state, &unrecognised, this);
    screen = std::make_unique<TerminalScreen>(vt, callbacks, this);
    vterm_state_set_bold_highbright(state, 1);
    vterm_state_reset(state, 1);
    screenWrapped.assign(static_cast<size_t>(rowCount), false);
}

// Callbacks come from the reader thread, possibly before the emulator holds the process (a start on the
// pool), so what arrives early is kept and taken up once it does; an emulator gone first cuts the link.
// A parse holds the link's mutex, so the emulator cannot go in the middle of one.
struct TerminalEmulator::ProcessLink {
    std::mutex mutex;
    TerminalEmulator* emulator = nullptr;
    PtyProcess* process = nullptr; // set once the emulator holds it
    bool outputEarly = false;
    std::optional<int> exitEarly;

    void postExit(int status) {
        QMetaObject::invokeMethod(
            emulator, [to = emulator, from = process, status] { to->processExited(from, status); },
            Qt::QueuedConnection);
    }
};

QThreadPool& TerminalEmulator::parsePool() {
    // Made by whichever thread parses first, so it has no parent; it lives as long as the program.
    static QThreadPool* parsers = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(8);
        return pool;
    }();
    return *parsers;
}

bool TerminalEmulator::awaitParsing(int ms) {
    return parsePool().waitForDone(ms);
}

// Output is parsed on a pool of its own while the reader thread goes on reading, so that a flood is read
// and parsed at once. The reader calls again only once its buffer has been emptied, so one parse runs at
// a time; it gives its thread up now and then, so that a few floods keep no quieter session waiting.
void TerminalEmulator::startParsingOnPool(const std::shared_ptr<ProcessLink>& link) {
    constexpr int slicesAtATime = 64;
    parsePool().start([link] {
        // A flood is parsed behind the window, which is given the processor first.
        thread_local const bool lowered = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0;
        (void)lowered;
        if (parseOutput(link, slicesAtATime)) startParsingOnPool(link);
    });
}

TerminalEmulator::~TerminalEmulator() {
    for (const auto& link : links) {
        std::lock_guard lock(link->mutex);
        link->emulator = nullptr;
    }
    // Stopped now; reaping waits for the children (a grace period for one that ignores the stop), so
    // it is done on a pool of its own, where a slow child holds up no other work.
    if (process) process->stop();
    if (process || !retired.empty()) {
        if (process) retired.push_back(std::move(process));
        static QThreadPool* reapers = [] {
            auto* pool = new QThreadPool(QCoreApplication::instance());
            pool->setMaxThreadCount(64);
            return pool;
        }();
        reapers->start([leaving = std::move(retired)]() mutable { leaving.clear(); });
    }
    vterm_free(vt);
}

// --- process ---

void TerminalEmulator::retireProcess() {
    if (process) {
        process->stop();
        const auto held = hold();
        retired.push_back(std::move(process));
    }
    startingLink.reset(); // a start still on the pool is retired when it lands
    forking = false;
    stopWhenStarted = false;
    unwritten.clear();
    delete writable;
    writable = nullptr;
}

PtyProcess::Callbacks TerminalEmulator::linkedCallbacks(const std::shared_ptr<ProcessLink>& link) {
    PtyProcess::Callbacks callbacks;
    callbacks.outputPending = [link] {
        {
            std::lock_guard lock(link->mutex);
            if (!link->emulator) return;
            if (!link->process) {
                link->outputEarly = true;
                return;
            }
        }
        startParsingOnPool(link);
    };
    callbacks.exited = [link](int status) {
        // The end is reported once the last output is parsed.
        parseOutput(link);
        std::lock_guard lock(link->mutex);
        if (!link->emulator) return;
        if (!link->process) {
            link->exitEarly = status;
            return;
        }
        link->postExit(status);
    };
    return callbacks;
}

void TerminalEmulator::takeProcess(std::shared_ptr<PtyProcess> started,
                                   const std::shared_ptr<ProcessLink>& link, bool current) {
    if (!current) started->stop();
    {
        // Not held while the link is locked below: a parse takes the two the other way round.
        const auto held = hold();
        if (current)
            process = started;
        else
            retired.push_back(started);
    }
    std::lock_guard lock(link->mutex);
    link->process = started.get();
    if (link->outputEarly) startParsingOnPool(link);
    if (link->exitEarly) link->postExit(*link->exitEarly);
}

void TerminalEmulator::start(const PtyLaunch& launchIn) {
    PtyLaunch launch = launchIn;
    launch.rows = rowCount;
    launch.columns = columnCount;
    retireProcess();
    auto link = std::make_shared<ProcessLink>();
    link->emulator = this;
    links.push_back(link);
    takeProcess(std::make_shared<PtyProcess>(launch, linkedCallbacks(link)), link, true);
}

void TerminalEmulator::expectStart() {
    retireProcess();
    startingLink = std::make_shared<ProcessLink>();
    startingLink->emulator = this;
    links.push_back(startingLink);
}

QCoro::Task<> TerminalEmulator::startOnPool(PtyLaunch launch) {
    if (!startingLink || forking) expectStart();
    launch.rows = rowCount;
    launch.columns = columnCount;
    const auto link = startingLink;
    forking = true;
    auto fork = onGitPool(this, [launch, callbacks = linkedCallbacks(link)] {
        return std::make_shared<PtyProcess>(launch, callbacks);
    });
    std::shared_ptr<PtyProcess> started;
    try {
        started = co_await fork;
    } catch (const LaunchError&) {
        std::erase(links, link);
        if (startingLink == link) {
            startingLink.reset();
            forking = false;
            unwritten.clear();
        }
        throw;
    }
    const bool current = startingLink == link;
    if (current) {
        startingLink.reset();
        forking = false;
    }
    takeProcess(started, link, current);
    if (!current) co_return;
    if (launch.rows != rowCount || launch.columns != columnCount) process->resize(rowCount, columnCount);
    if (stopWhenStarted) {
        stopWhenStarted = false;
        process->stop();
    } else if (!unwritten.isEmpty()) {
        flushOutgoing();
    }
}

void TerminalEmulator::terminate() {
    if (startingLink && forking) {
        stopWhenStarted = true;
    } else if (startingLink) {
        // Nothing forked yet: the start is called off.
        startingLink.reset();
        unwritten.clear();
    }
    if (process) process->stop();
}

bool TerminalEmulator::isRunning() const {
    return startingLink || (process && !process->hasExited());
}

pid_t TerminalEmulator::processId() const {
    return process ? process->pid() : -1;
}

bool TerminalEmulator::runsForegroundJob() const {
    return process && process->runsForegroundJob();
}

bool TerminalEmulator::onOwnThread() const {
    return QThread::currentThread() == thread();
}

// Off the main thread: a slice at a time until the output is taken or `mostSlices` are parsed, giving
// way to the main thread's reads in between. True when output may be left.
bool TerminalEmulator::parseOutput(const std::shared_ptr<ProcessLink>& link, int mostSlices) {
    for (int parsed = 0; parsed < mostSlices; ++parsed) {
        Slice slice = Slice::none;
        {
            std::lock_guard lock(link->mutex);
            TerminalEmulator* self = link->emulator;
            if (!self || !link->process) return false;
            // A mutex hands itself back to the thread that just let it go: the parse would starve a paint.
            while (self->holdersWaiting.load(std::memory_order_acquire) > 0)
                std::this_thread::yield();
            slice = self->parseSlice(link->process);
        }
        if (slice == Slice::none) return false;
        if (slice == Slice::full) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Taking the bytes and parsing them is one step under the lock, so parses on two threads keep the order.
TerminalEmulator::Slice TerminalEmulator::parseSlice(PtyProcess* from) {
    std::unique_lock held(guard);
    if (from != process.get()) {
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
    feedVterm(chunk.constData(), chunk.size());
    if (screenCopyWanted.exchange(false)) copyScreen();
    publish(chunk);
    held.unlock();
    announceSoon();
    return Slice::parsed;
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

void TerminalEmulator::processExited(PtyProcess* from, int status) {
    const auto old =
        std::find_if(retired.begin(), retired.end(), [&](const auto& p) { return p.get() == from; });
    if (old != retired.end()) {
        // Cut first: a parse on the pool may still be dropping its output.
        for (const auto& link : links)
            if (link->process == from) {
                std::lock_guard lock(link->mutex);
                link->emulator = nullptr;
            }
        std::erase_if(links, [from](const auto& link) { return link->process == from; });
        retired.erase(old);
        return;
    }
    if (!from || from != process.get()) return;
    // The reader parsed everything before it reported the end, but a parse of early output may remain.
    for (Slice slice = parseSlice(from); slice != Slice::none; slice = parseSlice(from))
        if (slice == Slice::full) announceNow(true);
    announceNow(true);
    unwritten.clear();
    delete writable;
    writable = nullptr;
    Q_EMIT finished(status);
}

// --- input to the process ---

void TerminalEmulator::write(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (writeHook) writeHook(bytes);
    if (!isRunning()) return;
    unwritten.append(bytes);
    flushOutgoing();
}

void TerminalEmulator::flushOutgoing() {
    if (startingLink) return; // sent once the program is there
    if (!isRunning()) {
        unwritten.clear();
        return;
    }
    const qsizetype wrote = process->writeSome(unwritten.constData(), unwritten.size());
    if (wrote < 0) {
        unwritten.clear();
    } else {
        unwritten.remove(0, wrote);
    }
    if (unwritten.isEmpty()) {
        if (writable) writable->setEnabled(false);
        return;
    }
    // The pty is full (a large paste): go on when it takes more.
    if (!writable) {
        writable = new QSocketNotifier(process->descriptor(), QSocketNotifier::Write, this);
        connect(writable, &QSocketNotifier::activated, this, [this] { flushOutgoing(); });
    }
    writable->setEnabled(true);
}

void TerminalEmulator::Callbacks::onOutput(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    (self->capturing ? self->captured : self->outgoing).append(bytes, static_cast<qsizetype>(length));
}

// libvterm knows no colour queries. Answered in the order of libvterm's own answers: a program may send a
// device-attributes request after one and take its answer as the sign that no colour answer comes.
int TerminalEmulator::Callbacks::onOsc(const char* command, size_t length, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    const QByteArrayView body(command, static_cast<qsizetype>(length));
    if (!TerminalColorQuery::isQuery(body)) return 0;
    QByteArray& ends = self->colorQueryEnds;
    const bool bell = !ends.isEmpty() && ends.front() == '\a';
    if (!ends.isEmpty()) ends.remove(0, 1);
    self->outgoing += TerminalColorQuery::answer(body, self->shownColors, bell ? "\a" : "\x1b\\");
    return 1;
}

// libvterm's answer to a key or mouse event, taken while the parse is held off.
template <typename Call> QByteArray TerminalEmulator::encoded(Call call) {
    const auto held = hold();
    call();
    return std::exchange(outgoing, {});
}

void TerminalEmulator::sendKey(TerminalKey key, TerminalModifiers modifiers) {
    write(encoded([&] { vterm_keyboard_key(vt, vtermKey(key), vtermModifiers(modifiers)); }));
}

void TerminalEmulator::sendCharacter(char32_t character, TerminalModifiers modifiers) {
    write(encoded([&] { vterm_keyboard_unichar(vt, character, vtermModifiers(modifiers)); }));
}

bool TerminalEmulator::bracketedPasteEnabled() {
    // libvterm keeps the mode to itself; it shows in what it would send at the start of a paste.
    const auto held = hold();
    capturing = true;
    captured.clear();
    vterm_keyboard_start_paste(vt);
    const bool enabled = !captured.isEmpty();
    vterm_keyboard_end_paste(vt);
    capturing = false;
    captured.clear();
    return enabled;
}

void TerminalEmulator::paste(const QString& text) {
    const QByteArray body = TerminalPaste::filtered(text).toUtf8();
    if (body.isEmpty()) return;
    if (bracketedPasteEnabled())
        write(QByteArrayLiteral("\x1b[200~") + body + QByteArrayLiteral("\x1b[201~"));
    else
        write(body);
}

void TerminalEmulator::mouseMove(int row, int column, TerminalModifiers modifiers) {
    write(encoded([&] { vterm_mouse_move(vt, row, column, vtermModifiers(modifiers)); }));
}

void TerminalEmulator::mouseButton(int button, bool pressed, TerminalModifiers modifiers) {
    write(encoded([&] { vterm_mouse_button(vt, button, pressed, vtermModifiers(modifiers)); }));
}

void TerminalEmulator::focusChanged(bool focused) {
    const QByteArray report = encoded([&] {
        if (focused)
            vterm_state_focus_in(state);
        else
            vterm_state_focus_out(state);
    });
    if (report.isEmpty()) return; // the program did not ask for focus reports
    write(report);
    Q_EMIT focusReported();
}

// --- light or dark ---

void TerminalEmulator::setDarkScheme(bool isDark) {
    const auto held = hold();
    if (dark == isDark) return;
    dark = isDark;
    if (scanner.schemeReportsEnabled()) reportScheme();
}

void TerminalEmulator::setColors(const TerminalColorQuery::Colors& colors) {
    const auto held = hold();
    shownColors = colors;
}

void TerminalEmulator::reportScheme() {
    reply(dark ? QByteArrayLiteral("\x1b[?997;1n") : QByteArrayLiteral("\x1b[?997;2n"));
}

void TerminalEmulator::reply(const QByteArray& bytes) {
    // A program that asks and never reads would have the replies pile up without end; a terminal drops
    // them once its own buffer is full.
    constexpr qsizetype mostUnwritten = 1 << 20;
    if (bytes.isEmpty()) return;
    if (!onOwnThread()) {
        // From the parse: written on the main thread, which owns the pty's writing side.
        if (repliesOnTheirWay + bytes.size() > mostUnwritten) return;
        repliesOnTheirWay += bytes.size();
        QMetaObject::invokeMethod(
            this,
            [this, bytes] {
                repliesOnTheirWay -= bytes.size();
                reply(bytes);
            },
            Qt::QueuedConnection);
        return;
    }
    if (unwritten.size() + bytes.size() > mostUnwritten) return;
    write(bytes);
}

// --- output ---

void TerminalEmulator::feed(QByteArrayView bytes) {
    {
        const auto held = hold();
        feedVterm(bytes.data(), bytes.size());
        publish();
    }
    announceNow(true);
}

// Under `guard`, between two slices.
void TerminalEmulator::copyScreen() {
    auto made = std::make_shared<ScreenCopy>();
    made->rows = rowCount;
    made->columns = columnCount;
    made->scrollbackLines = static_cast<int>(scrollback.size());
    made->cells.resize(static_cast<size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row)
        lineCells(made->scrollbackLines + row, made->cells[static_cast<size_t>(row)]);
    made->cursor = {made->scrollbackLines + cursorRow, cursorColumn};
    made->cursorVisible = cursorShown;
    made->cursorShape = shape;
    lastScreenCopy.store(std::move(made));
}

// Under `guard`, after every change.
void TerminalEmulator::publish(QByteArrayView output) {
    auto made = std::make_shared<Published>();
    Published& p = *made;
    p.scrollbackLines = static_cast<int>(scrollback.size());
    p.dropped = dropped;
    p.cursorRow = cursorRow;
    p.cursorColumn = cursorColumn;
    p.cursorShown = cursorShown;
    p.cursorBlinking = cursorBlinking;
    p.shape = shape;
    p.mouse = mouse;
    p.altScreen = altScreen;
    p.reverse = reverse;
    p.schemeReports = scanner.schemeReportsEnabled();
    p.title = windowTitle;
    published.store(std::move(made));
    std::lock_guard lock(unannouncedGuard);
    Unannounced& u = unannounced;
    u.output.append(output.data(), output.size());
    u.damage.add(std::exchange(pendingDamage, {}));
    u.titleChanged |= std::exchange(titleChangedHere, false);
    u.bells += std::exchange(bellsHere, 0);
}

void TerminalEmulator::feedVterm(const char* unlimited, qsizetype unlimitedSize) {
    const QByteArrayView bytes = sequenceGuard.guarded(
        parameterLimit.limited(QByteArrayView(unlimited, unlimitedSize)), rowCount * columnCount);
    const char* dataIn = bytes.data();
    const qsizetype sizeIn = bytes.size();
    const TerminalModeScanner::Findings findings = scanner.scan(dataIn, sizeIn);
    colorQueryEnds = findings.colorQueryEnds; // all of them reach libvterm in this call
    // A string sequence still open at the end waits for its end (libvterm 0.1.4 would lose it), unless it
    // grows beyond any sensible length.
    constexpr qsizetype longestHeld = 1 << 16;
    QByteArray joined;
    const char* data = dataIn;
    qsizetype size = sizeIn;
    if (!heldBack.isEmpty()) {
        joined = heldBack + QByteArray::fromRawData(dataIn, sizeIn);
        heldBack.clear();
        data = joined.constData();
        size = joined.size();
    }
    if (findings.openFrom >= 0 || findings.openBefore) {
        const qsizetype from = findings.openBefore ? 0 : size - sizeIn + findings.openFrom;
        if (size - from <= longestHeld) {
            heldBack = QByteArray(data + from, size - from);
            size = from;
        }
    }
    // libvterm 0.1.4 prints memory it never wrote when a character it holds unfinished at a control, an
    // escape or the end of a write meets bytes that spoil it after that: an unfinished last character
    // waits for its end, and those cut short are settled before libvterm sees them.
    if (heldBack.isEmpty()) {
        const qsizetype last = unfinishedFrom(data, size);
        if (last < size) {
            heldBack = QByteArray(data + last, size - last);
            size = last;
        }
    }
    const auto following = heldBack.isEmpty() ? ' ' : heldBack.front();
    const std::optional<QByteArray> settled =
        withCutCharactersSettled(data, size, static_cast<unsigned char>(following));
    if (settled) {
        data = settled->constData();
        size = settled->size();
    }
    // Fed in pieces that end at line feeds: those may scroll without moving the cursor, so the cursor's
    // place in the whole text is taken afresh after each (see onMoveCursor).
    const char* end = data + size;
    const auto remaining = [end](const char* from) { return static_cast<size_t>(end - from); };
    // Vertical tabs and form feeds are rare: without them the line feeds are found a word at a time.
    const bool onlyLineFeeds =
        !std::memchr(data, '\v', remaining(data)) && !std::memchr(data, '\f', remaining(data));
    const auto nextBreak = [&](const char* from) -> const char* {
        if (onlyLineFeeds) return static_cast<const char*>(std::memchr(from, '\n', remaining(from)));
        for (const char* p = from; p < end; ++p)
            if (*p == '\n' || *p == '\v' || *p == '\f') return p;
        return nullptr;
    };
    const char* piece = data;
    for (const char* p = nextBreak(piece); p; p = nextBreak(piece)) {
        if (!scrollLineHere(piece, p + 1)) {
            endLinesScrolledHere();
            writeVterm(piece, p + 1 - piece);
            resyncCursor();
        }
        piece = p + 1;
    }
    endLinesScrolledHere();
    if (piece < end) writeVterm(piece, end - piece);
    resyncCursor();
    takeScreenDamage();
    // Answers libvterm gives (cursor position, device attributes) go back to the program.
    reply(std::exchange(outgoing, {}));
    for (int i = 0; i < findings.schemeQueries; ++i)
        reportScheme();
}

// A line of printable ASCII ended by CR LF on the bottom row of a screen that scrolls whole, written and
// scrolled here as libvterm would: a flood of short lines cost a pass through libvterm's parser and state
// for each line, and now costs what the line changes. libvterm is told only at the end of a run of such
// lines (endLinesScrolledHere), when its cursor goes to the start of the row the scrolls left it on.
bool TerminalEmulator::scrollLineHere(const char* from, const char* end) {
    const qsizetype length = end - from - 2;
    if (length < 0 || end[-2] != '\r' || plainAsciiEnd(from, end - 2) != end - 2) return false;
    int column = cursorColumn;
    if (!scrollingHere) {
        if (!screen->regionIsWholeScreen() || !plainText.printsPlainLines()) return false;
        VTermPos cursor{};
        vterm_state_get_cursorpos(state, &cursor);
        if (cursor.row != rowCount - 1 || cursor.col < 0) return false;
        // libvterm moves its rows' line information with a scroll; on plain rows that changes nothing.
        for (int row = 0; row < rowCount; ++row) {
            const VTermLineInfo* line = vterm_state_get_lineinfo(state, row);
            if (line->doublewidth || line->doubleheight) return false;
        }
        column = cursor.col;
    }
    // Text reaching the last column may wrap, which libvterm keeps to itself.
    if (column + length > columnCount - 1) return false;
    scrollingHere = true;
    if (tap.input) tap.input(QByteArrayView(from, end - from));
    if (length > 0) screen->writePlain(rowCount - 1, column, from, static_cast<int>(length));
    screen->scrollWholeScreenUp();
    cursorColumn = 0;
    return true;
}

void TerminalEmulator::endLinesScrolledHere() {
    if (!scrollingHere) return;
    scrollingHere = false;
    plainText.passedPlainLines();
    // The carriage return brings libvterm's cursor where the last line break left it, and ends a wrap
    // it held pending; it has no other effect.
    vterm_input_write(vt, "\r", 1);
    resyncCursor();
}

void TerminalEmulator::writeVterm(const char* data, qsizetype size) {
    if (tap.input) tap.input(QByteArrayView(data, size));
    // libvterm spends most of a flood's time on plain text, a glyph at a time: each run of it is written
    // here, and libvterm only moves the cursor over it. It prints the last character itself, which it
    // keeps to join marks that follow, unless more text follows (ASCII, which joins nothing, and after
    // which libvterm keeps a character again); the first after a single shift or after a character left
    // unfinished; and any near the last column, where a wrap may be pending. A move goes to libvterm
    // with the bytes after it, in one call.
    constexpr qsizetype shortest = 3;
    std::string& moves = unfedMoves;
    const auto input = [&](const char* from, qsizetype count) {
        if (penAhead && count > 0 && std::memchr(from, 0x1b, static_cast<size_t>(count))) {
            // A sequence may read libvterm's own pen (a cursor save, a status request) or change a part of
            // it: it is given ours first.
            const QByteArray pen = TerminalPenCodes::settingAll(screen->currentPen());
            moves.append(pen.constData(), static_cast<size_t>(pen.size()));
            penAhead = false;
        }
        if (moves.empty()) {
            if (count > 0) vterm_input_write(vt, from, static_cast<size_t>(count));
        } else {
            if (count > 0) moves.append(from, static_cast<size_t>(count));
            vterm_input_write(vt, moves.data(), moves.size());
            moves.clear();
        }
        // Any sequence may set a scroll region, C1 controls among them (which come as bytes above ASCII).
        if (count > 0 && screen->regionIsWholeScreen() &&
            (std::memchr(from, 0x1b, static_cast<size_t>(count)) ||
             asciiEnd(from, from + count) != from + count))
            screen->forgetRegion();
    };
    std::array<char, 16> move{};
    VTermColor defaultForeground;
    VTermColor defaultBackground;
    bool defaultsRead = false;
    qsizetype fed = 0;
    for (qsizetype from = 0;;) {
        const TerminalPlainText::Run run = plainText.next(data, size, from, shortest);
        if (run.begin >= size) break;
        from = run.end;
        if (run.penCodes) {
            // Carried out here once libvterm has printed what came before them, unless libvterm must:
            // it also brings a cursor that is off its row back, as after any control sequence.
            if (run.begin > fed) input(data + fed, run.begin - fed);
            fed = run.begin;
            if (!plainText.screenBoundsCursor() || !cursorWithinRow()) continue;
            if (!defaultsRead) vterm_state_get_default_colors(state, &defaultForeground, &defaultBackground);
            defaultsRead = true;
            if (TerminalPenCodes::apply(data + run.begin + 2, data + run.end - 1, screen->currentPen(),
                                        defaultForeground, defaultBackground)) {
                penAhead = true;
                fed = run.end;
            }
            continue;
        }
        qsizetype at = run.begin + (run.firstByLibvterm ? 1 : 0);
        const qsizetype ours = asciiTextFollows(data + run.end, data + size) ? run.end : run.end - 1;
        input(data + fed, at - fed);
        while (ours - at >= shortest) {
            int rows = 0;
            int columns = 0;
            vterm_get_size(vt, &rows, &columns);
            VTermPos cursor{};
            vterm_state_get_cursorpos(state, &cursor);
            if (cursor.row < 0 || cursor.row >= rows || cursor.col < 0 || cursor.col >= columns) break;
            const VTermLineInfo* line = vterm_state_get_lineinfo(state, cursor.row);
            if (line->doublewidth || line->doubleheight) break;
            const qsizetype room = columns - 1 - cursor.col;
            const qsizetype count = std::min(ours - at, room);
            if (count >= shortest) {
                screen->writePlain(cursor.row, cursor.col, data + at, static_cast<int>(count));
                moves.append(move.data(), static_cast<size_t>(cursorForward(move, static_cast<int>(count))));
                at += count;
                // The run goes on past the last column: the next turn reads the cursor.
                if (ours - at >= shortest) input(nullptr, 0);
                continue;
            }
            // Too near the last column: libvterm prints up to it, and one more that wraps.
            const qsizetype through = std::min(run.end - at, room + 2);
            feedingText = true;
            input(data + at, through);
            feedingText = false;
            at += through;
        }
        fed = at;
    }
    input(data + fed, size - fed);
}

bool TerminalEmulator::cursorWithinRow() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt, &rows, &columns);
    VTermPos cursor{};
    vterm_state_get_cursorpos(state, &cursor);
    if (cursor.row < 0 || cursor.row >= rows || cursor.col < 0) return false;
    const VTermLineInfo* line = vterm_state_get_lineinfo(state, cursor.row);
    return cursor.col < (line->doublewidth ? columns / 2 : columns);
}

void TerminalEmulator::setParserTap(ParserTap tapIn) {
    const auto held = hold();
    tap = std::move(tapIn);
}

void TerminalEmulator::takeScreenDamage() {
    const TerminalScreen::Rows rows = screen->takeDamage();
    Damage& d = pendingDamage;
    if (rows.first < 0) return;
    d.firstRow = d.firstRow < 0 ? rows.first : std::min(d.firstRow, rows.first);
    d.lastRow = std::max(d.lastRow, rows.last);
}

void TerminalEmulator::resyncCursor() {
    VTermPos position;
    vterm_state_get_cursorpos(state, &position);
    cursorRow = position.row;
    cursorColumn = position.col;
    pushedAtCursor = pushedTotal;
}

void TerminalEmulator::resize(int rows, int columns) {
    rows = std::max(rows, 1);
    columns = std::max(columns, fewestColumns);
    if (rows == rowCount && columns == columnCount) return;
    auto held = hold();
    if (penAhead) {
        // Our pen goes to libvterm while the cursor is within its row: a narrower screen can leave it beyond
        // a double-width row, and there the sequence would bring it back.
        const QByteArray pen = TerminalPenCodes::settingAll(screen->currentPen());
        vterm_input_write(vt, pen.constData(), static_cast<size_t>(pen.size()));
        penAhead = false;
    }
    if (rows < rowCount) forgetScrollRegion();
    rowCount = rows;
    columnCount = columns;
    screenWrapped.resize(static_cast<size_t>(rows), false);
    vterm_set_size(vt, rows, columns);
    if (tap.resized) tap.resized(rows, columns);
    keepCursorOnScreen();
    takeScreenDamage();
    if (process) process->resize(rows, columns);
    pendingDamage.firstRow = 0;
    pendingDamage.lastRow = rows - 1;
    publish();
    held.unlock();
    announceNow(true);
}

// libvterm keeps a scroll region's top past the rows of a smaller screen and then moves a negative
// length. Like xterm, a resize drops the region; the cursor stays where it was.
void TerminalEmulator::forgetScrollRegion() {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    writeOwnSequence(QByteArrayLiteral("\x1b[r\x1b[") + QByteArray::number(cursor.row + 1) + ';' +
                     QByteArray::number(cursor.col + 1) + 'H');
}

// libvterm moves the cursor up by the lines a smaller screen pushes into the scroll-back, even past the
// top when text lay below it; the next erase then writes through a null cell. It goes to the top row.
void TerminalEmulator::keepCursorOnScreen() {
    VTermPos cursor{};
    vterm_state_get_cursorpos(state, &cursor);
    if (cursor.row >= 0 && cursor.col >= 0) return;
    writeOwnSequence(QByteArrayLiteral("\x1b[1;") + QByteArray::number(std::max(cursor.col, 0) + 1) + 'H');
    resyncCursor();
}

// Written between two feeds, where libvterm may be amid a sequence of the program's (its ESC written, a
// character it passed over held back): CAN ends that first, and the guard learns that it ended, unless
// what waits is a string libvterm has not seen begin.
void TerminalEmulator::writeOwnSequence(const QByteArray& sequence) {
    const QByteArray cancelled = '\x18' + sequence;
    writeVterm(cancelled.constData(), cancelled.size());
    const bool stringWaits = !heldBack.isEmpty() && static_cast<unsigned char>(heldBack.front()) < 0xc0;
    if (!stringWaits) sequenceGuard.sequenceEnded();
}

// --- contents ---

void TerminalEmulator::setScrollbackLimit(int lines) {
    const auto held = hold();
    limit = std::max(lines, 0);
    while (static_cast<int>(scrollback.size()) > limit) {
        scrollback.pop_front();
        ++dropped;
    }
    publish();
}

void TerminalEmulator::clearScrollback() {
    {
        const auto held = hold();
        dropped += static_cast<long long>(scrollback.size());
        scrollback.clear();
        pendingDamage.scrolled += 1;
        publish();
    }
    announceNow(true);
}

std::unique_lock<std::recursive_mutex> TerminalEmulator::hold() const {
    holdersWaiting.fetch_add(1, std::memory_order_acq_rel);
    std::unique_lock held(guard);
    holdersWaiting.fetch_sub(1, std::memory_order_acq_rel);
    return held;
}

int TerminalEmulator::scrollbackLines() const {
    return published.load()->scrollbackLines;
}

long long TerminalEmulator::droppedLines() const {
    return published.load()->dropped;
}

int TerminalEmulator::lineCount() const {
    return published.load()->scrollbackLines + rowCount;
}

QString TerminalEmulator::title() const {
    return published.load()->title;
}

TerminalPosition TerminalEmulator::cursor() const {
    const auto shown = published.load();
    return {shown->scrollbackLines + shown->cursorRow, shown->cursorColumn};
}

bool TerminalEmulator::cursorVisible() const {
    return published.load()->cursorShown;
}

bool TerminalEmulator::cursorBlinks() const {
    return published.load()->cursorBlinking;
}

TerminalEmulator::CursorShape TerminalEmulator::cursorShape() const {
    return published.load()->shape;
}

TerminalEmulator::MouseMode TerminalEmulator::mouseMode() const {
    return published.load()->mouse;
}

bool TerminalEmulator::alternateScreen() const {
    return published.load()->altScreen;
}

bool TerminalEmulator::reverseVideo() const {
    return published.load()->reverse;
}

bool TerminalEmulator::schemeReportsEnabled() const {
    return published.load()->schemeReports;
}

void TerminalEmulator::lineCells(int line, std::vector<TerminalCell>& cells) const {
    const auto held = hold();
    if (line < 0 || line >= storedLineCount()) {
        cells.assign(static_cast<size_t>(columnCount), TerminalCell{});
        return;
    }
    if (line < storedScrollbackLines()) {
        const TerminalLine& stored = scrollback[static_cast<size_t>(line)];
        stored.cellsInto(cells, columnCount);
        for (TerminalCell& cell : cells)
            adopt(cell);
        cells.resize(static_cast<size_t>(columnCount), TerminalCell{});
        return;
    }
    cells.resize(static_cast<size_t>(columnCount)); // every cell is overwritten below
    screen->readRow(line - storedScrollbackLines(), cells.data());
    for (TerminalCell& cell : cells)
        adopt(cell);
}

TerminalLineText TerminalEmulator::lineText(int line) const {
    const auto held = hold();
    if (line >= 0 && line < storedScrollbackLines()) {
        std::vector<TerminalCell> cells;
        scrollback[static_cast<size_t>(line)].cellsInto(cells, std::numeric_limits<int>::max());
        return TerminalLineText::of(cells.data(), static_cast<int>(cells.size()));
    }
    std::vector<TerminalCell> cells;
    lineCells(line, cells);
    return TerminalLineText::of(cells.data(), static_cast<int>(cells.size()));
}

bool TerminalEmulator::isWrapped(int line) const {
    const auto held = hold();
    if (line < 0 || line >= storedLineCount() - 1) return false;
    if (line < storedScrollbackLines()) return scrollback[static_cast<size_t>(line)].wrapped;
    const int row = line - storedScrollbackLines();
    if (!screenWrapped[static_cast<size_t>(row)]) return false;
    // A row rewritten since it wrapped no longer reaches its last column.
    return reachesLastColumn(row);
}

bool TerminalEmulator::reachesLastColumn(int row) const {
    return screen->reachesLastColumn(row);
}

QString TerminalEmulator::text(TerminalPosition from, TerminalPosition to) const {
    const auto held = hold();
    if (to < from) std::swap(from, to);
    from.line = std::clamp(from.line, 0, storedLineCount() - 1);
    to.line = std::clamp(to.line, 0, storedLineCount() - 1);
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
            if (shown < columnCount) out += QString(columnCount - shown, QLatin1Char(' '));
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
    const int count = storedLineCount();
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

void TerminalEmulator::Damage::add(const Damage& other) {
    if (other.firstRow >= 0) {
        firstRow = firstRow < 0 ? other.firstRow : std::min(firstRow, other.firstRow);
        lastRow = std::max(lastRow, other.lastRow);
    }
    scrolled += other.scrolled;
}

// --- libvterm callbacks ---

int TerminalEmulator::Callbacks::onMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    // libvterm 0.1.4 does not say which rows wrapped. Text that runs past the last column moves the
    // cursor onto a later row and past its first column in one step, with every row it left full; a line
    // break goes through column 0 (CR) or keeps the column (LF) first.
    const long long oldAbsolute = self->pushedAtCursor + oldpos.row;
    const long long newAbsolute = self->pushedTotal + pos.row;
    const bool lineFeed = !self->feedingText && pos.col == oldpos.col && newAbsolute == oldAbsolute + 1;
    if (newAbsolute > oldAbsolute && pos.col > 0 && !lineFeed && !self->altScreen)
        self->markWrapped(oldAbsolute, newAbsolute);
    self->pushedAtCursor = self->pushedTotal;
    self->cursorRow = pos.row;
    self->cursorColumn = pos.col;
    Q_UNUSED(visible);
    return 1;
}

void TerminalEmulator::markWrapped(long long fromAbsolute, long long toAbsolute) {
    std::vector<TerminalLine*> stored;
    std::vector<int> rows;
    for (long long absolute = fromAbsolute; absolute < toAbsolute; ++absolute) {
        const long long row = absolute - pushedTotal;
        if (row >= 0 && row < rowCount) {
            if (!reachesLastColumn(static_cast<int>(row))) return;
            rows.push_back(static_cast<int>(row));
        } else if (row < 0 && -row <= static_cast<long long>(scrollback.size())) {
            TerminalLine& line = scrollback[scrollback.size() - static_cast<size_t>(-row)];
            if (line.size() < columnCount) return;
            stored.push_back(&line);
        }
    }
    for (TerminalLine* line : stored)
        line->wrapped = true;
    for (int row : rows)
        screenWrapped[static_cast<size_t>(row)] = true;
}

int TerminalEmulator::Callbacks::onProperty(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        self->cursorShown = value->boolean;
        break;
    case VTERM_PROP_CURSORBLINK:
        self->cursorBlinking = value->boolean;
        break;
    case VTERM_PROP_ALTSCREEN:
        self->altScreen = value->boolean;
        break;
    case VTERM_PROP_REVERSE:
        self->reverse = value->boolean;
        break;
    case VTERM_PROP_CURSORSHAPE:
        self->shape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::underline
                      : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::bar
                                                                         : CursorShape::block;
        break;
    case VTERM_PROP_MOUSE:
        self->mouse = value->number == VTERM_PROP_MOUSE_CLICK  ? MouseMode::click
                      : value->number == VTERM_PROP_MOUSE_DRAG ? MouseMode::drag
                      : value->number == VTERM_PROP_MOUSE_MOVE ? MouseMode::move
                                                               : MouseMode::none;
        break;
    case VTERM_PROP_TITLE: {
        const QString title = QString::fromUtf8(value->string ? value->string : "");
        if (title != self->windowTitle) {
            self->windowTitle = title;
            self->titleChangedHere = true;
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

int TerminalEmulator::Callbacks::onBell(void* user) {
    ++static_cast<TerminalEmulator*>(user)->bellsHere;
    return 1;
}

void TerminalEmulator::Callbacks::onPushLine(const TerminalCell* cells, int count, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    ++self->pushedTotal;
    ++self->pendingDamage.scrolled;
    const bool wrapped = self->screenWrapped.front();
    self->screenWrapped.pop_front();
    self->screenWrapped.push_back(false);
    if (self->limit == 0) {
        ++self->dropped;
        return;
    }
    TerminalLine line;
    if (static_cast<int>(self->scrollback.size()) >= self->limit) {
        line = std::move(self->scrollback.front()); // its storage is reused
        self->scrollback.pop_front();
        ++self->dropped;
    }
    line.assign(cells, count);
    line.wrapped = wrapped;
    self->scrollback.push_back(std::move(line));
    // The next push reuses the oldest line's storage, and the one after it the next line's.
    if (static_cast<int>(self->scrollback.size()) >= self->limit) {
        self->scrollback.front().prefetch();
        if (self->scrollback.size() > 1) __builtin_prefetch(&self->scrollback[1]);
    }
}

bool TerminalEmulator::Callbacks::onPopLine(int columns, std::vector<TerminalCell>& cells, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    if (self->scrollback.empty()) return false;
    const TerminalLine& line = self->scrollback.back();
    VTermColor foreground;
    VTermColor background;
    vterm_state_get_default_colors(self->state, &foreground, &background);
    foreground.type |= VTERM_COLOR_DEFAULT_FG;
    background.type |= VTERM_COLOR_DEFAULT_BG;
    const TerminalCell blank = blankCell(foreground, background);
    line.cellsInto(cells, columns);
    cells.resize(static_cast<size_t>(columns), blank);
    // A wide character cut by a narrower screen has no right half there: it is left out, as it does not
    // fit.
    if (cells.back().width > 1) cells.back() = blank;
    self->screenWrapped.push_front(line.wrapped);
    self->screenWrapped.pop_back();
    self->scrollback.pop_back();
    --self->pushedTotal;
    return true;
}

} // namespace corvask
