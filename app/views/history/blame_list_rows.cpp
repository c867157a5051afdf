/*
 * Presents the blame's lines as rows for the keyboard and screen readers, reading the list's runs
 * and layout through a reference. A row index leads through m_runOfLine to a run and from there to
 * its commit; a viewport point is resolved the other way, from run to line. Row indexes start at
 * 0, line numbers at 1.
 */
#include "app/views/history/blame_list_rows.h"

#include "app/model/history_model.h"
#include "app/ui/minute_ticker.h"
#include "app/ui/painted_list.h"
#include "app/views/history/blame_list.h"
#include "kit/history/relative_time.h"

#include <QScrollBar>

namespace corvask {

int BlameListRows::rowCount() const {
    return int(m_list.m_runOfLine.size());
}

PaintedRows::Row BlameListRows::row(int index) const {
    const BlameList::Run& run = m_list.m_runs[m_list.m_runOfLine[index]];
    Row row;
    // In a run starting at index 10, index 12 is announced as number 13 with the run's third line.
    row.name = QStringLiteral("%1, %2").arg(index + 1).arg(run.lines[index - run.start]);
    if (const Commit* commit = m_list.commitOf(run)) {
        row.description =
            QStringList{commit->subject, commit->author,
                        RelativeTime::string(commit->date, MinuteTicker::shared().now(), QLocale())}
                .join(QStringLiteral(", "));
        const std::optional<Commit>& selected = m_list.m_history.selectedCommit();
        row.selected = selected && selected->hash == commit->hash;
    } else {
        row.description = QStringLiteral("Not committed yet");
    }
    return row;
}

QRect BlameListRows::rowRect(int index) const {
    const QRect line = m_list.lineRect(index + 1);
    return QRect(0, line.top(), m_list.viewport()->width(), line.height());
}

int BlameListRows::rowAt(const QPoint& viewportPoint) const {
    const int y = viewportPoint.y() + m_list.verticalScrollBar()->value();
    const int run = m_list.runIndexAt(y);
    if (run < 0) return -1;
    const BlameList::Run& found = m_list.m_runs[run];
    const int line = found.start + (y - m_list.runTop(run)) / m_list.lineHeight();
    return line < found.start + found.lines.size() ? line : -1;
}

bool BlameListRows::activateRow(int index) {
    if (index < 0 || index >= rowCount()) return false;
    const Commit* commit = m_list.commitOf(m_list.m_runs[m_list.m_runOfLine[index]]);
    // A line without a commit has nothing to select, so it reports false.
    if (!commit) return false;
    m_list.m_history.select(*commit);
    return true;
}

void BlameListRows::scrollToRow(int index) {
    PaintedList::scrollIntoView(&m_list, rowRect(index));
}

} // namespace corvask
