/*
 * Answers questions about the list's rows by index: texts and selection are read from the history
 * model at each call, while geometry and scrolling go to the list itself.
 */
#include "app/views/history/commit_list_rows.h"

#include "app/model/history_model.h"
#include "app/views/history/commit_list.h"

namespace corvask {

int CommitListRows::rowCount() const {
    return int(m_list.m_history->commits().size());
}

PaintedRows::Row CommitListRows::row(int index) const {
    // at() does no clamping, so the index must lie below rowCount(), which counts this same list.
    const Commit& commit = m_list.m_history->commits().at(index);
    QStringList parts{commit.subject, commit.author, m_list.age(commit.date)};
    for (const CommitRef& ref : commit.refs)
        parts.append(ref.name);
    Row row;
    row.name = parts.join(QStringLiteral(", "));
    row.description = commit.shortHash();
    const std::optional<Commit>& selected = m_list.m_history->selectedCommit();
    // Compared by hash, because the selected commit is held apart from the listed ones and may be
    // absent.
    row.selected = selected && selected->hash == commit.hash;
    return row;
}

QRect CommitListRows::rowRect(int index) const {
    return m_list.rowRect(index);
}

int CommitListRows::rowAt(const QPoint& viewportPoint) const {
    return int(m_list.indexAt(viewportPoint));
}

bool CommitListRows::activateRow(int index) {
    m_list.m_history->select(m_list.m_history->commits().at(index));
    return true;
}

void CommitListRows::scrollToRow(int index) {
    m_list.scrollToIndex(index);
}

} // namespace corvask
