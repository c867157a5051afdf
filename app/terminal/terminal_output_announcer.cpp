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
    if (!m_timer.isActive()) m_timer.start();
}

int TerminalOutputAnnouncer::changeStart(const QStringList& before, const QString& after) {
    const QStringList lines = after.split(QLatin1Char('\n'));
    // The last line before may have grown since (a prompt being typed at): only the lines above it
    // must still be there, moved up by the lines that scrolled away.
    const qsizetype whole = std::max<qsizetype>(0, before.size() - 1);
    qsizetype scrolled = 0;
    for (; scrolled < whole; ++scrolled) {
        const qsizetype kept = whole - scrolled;
        if (kept > lines.size()) continue;
        bool same = true;
        for (qsizetype line = 0; line < kept && same; ++line)
            same = before[scrolled + line] == lines[line];
        if (same) break;
    }
    const qsizetype firstLine = whole - scrolled;
    int start = 0;
    for (qsizetype line = 0; line < firstLine; ++line)
        start += int(lines[line].size()) + 1;
    // Within the line that was last, past what it already held.
    if (!before.isEmpty() && firstLine < lines.size()) {
        const QString& was = before.last();
        const QString& now = lines[firstLine];
        int same = 0;
        while (same < was.size() && same < now.size() && was[same] == now[same])
            ++same;
        start += same;
    }
    return std::min(start, int(after.size()));
}

void TerminalOutputAnnouncer::restart() {
    m_timer.stop();
    m_announced = m_view ? TerminalViewAccessible::visibleText(m_view) : QString();
}

void TerminalOutputAnnouncer::announce() {
    if (!m_view) return;
    const QString text = TerminalViewAccessible::visibleText(m_view);
    if (text == m_announced) return;
    const int start = changeStart(m_announced.split(QLatin1Char('\n')), text);
    m_announced = text;
    if (start >= text.size() || !QAccessible::isActive() || !m_view->isVisible()) return;
    QAccessibleTextInsertEvent event(m_view, start, text.mid(start));
    QAccessible::updateAccessibility(&event);
}

} // namespace corvask
