#include "app/terminal/terminal_output_announcer.h"

#include "app/terminal/terminal_view.h"
#include "app/terminal/terminal_view_accessible.h"

#include <QAccessible>

namespace corvask {

TerminalOutputAnnouncer::TerminalOutputAnnouncer(TerminalView* view) : QObject(view), m_view(view) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TerminalOutputAnnouncer::announce);
}

void TerminalOutputAnnouncer::outputShown() {
    if (!m_timer.isActive()) m_timer.start(intervalMs);
}

namespace {

int sharedStart(QStringView one, QStringView other) {
    int same = 0;
    while (same < one.size() && same < other.size() && one[same] == other[same])
        ++same;
    return same;
}

} // namespace

int TerminalOutputAnnouncer::changeStart(const QString& before, const QString& after) {
    const QStringList was = before.split(QLatin1Char('\n'));
    const QStringList lines = after.split(QLatin1Char('\n'));
    // The last line before may have grown since (a prompt typed at), so only the lines above it must
    // still be there.
    const qsizetype whole = was.size() - 1;
    for (qsizetype scrolled = 0; scrolled < whole; ++scrolled) {
        const qsizetype kept = whole - scrolled;
        if (kept >= lines.size()) continue;
        bool same = true;
        for (qsizetype line = 0; line < kept && same; ++line)
            same = was[scrolled + line] == lines[line];
        if (!same) continue;
        int start = 0;
        for (qsizetype line = 0; line < kept; ++line)
            start += int(lines[line].size()) + 1;
        return start + sharedStart(was.last(), lines[kept]);
    }
    return sharedStart(before, after);
}

// The rows below the last one written say nothing.
QString TerminalOutputAnnouncer::screenText() const {
    QString text = m_view ? TerminalViewAccessible::visibleText(m_view) : QString();
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

void TerminalOutputAnnouncer::restart() {
    m_timer.stop();
    m_announced = screenText();
}

void TerminalOutputAnnouncer::announce() {
    if (!m_view) return;
    // While a parse has the terminal, what it changes is told a little later rather than waited for: a
    // flood's parse may be off the processor with the terminal held, and the window would wait with it.
    std::unique_lock<std::recursive_mutex> held;
    if (TerminalEmulator* emulator = m_view->emulator()) {
        held = emulator->tryHold();
        if (!held.owns_lock()) {
            m_timer.start(intervalMs / 8);
            return;
        }
    }
    const QString text = screenText();
    if (text == m_announced) return;
    const int start = changeStart(m_announced, text);
    m_announced = text;
    // Kept up whether or not anyone listens (a few rows of text a few times a second), so that a screen
    // reader that starts listening hears only what is new.
    if (start >= text.size() || !m_view->isVisible()) return;
    QAccessibleTextInsertEvent event(m_view, start, text.mid(start));
    QAccessible::updateAccessibility(&event);
    Q_EMIT announced(start, event.textInserted());
}

} // namespace corvask
