#include "app/views/branches/branch_list_rows.h"

#include "app/ui/painted_list.h"
#include "app/views/branches/branch_list.h"

namespace corvask {

int BranchListRows::rowCount() const {
    return int(m_list.entries().size());
}

PaintedRows::Row BranchListRows::row(int index) const {
    const BranchList::Entry& entry = m_list.entries()[index];
    using Kind = BranchList::Entry::Kind;
    Row row;
    row.selected = m_list.isSelected(entry);
    row.level = 1;
    switch (entry.kind) {
    case Kind::allBranches:
        row.name = QStringLiteral("All branches");
        row.level = 0;
        break;
    case Kind::header:
        row.role = QAccessible::Heading;
        row.name = m_list.headerText(entry.section);
        row.expanded = m_list.isOpen(entry.section);
        row.level = 0;
        break;
    case Kind::local:
    case Kind::other: {
        const BranchRef& ref = *m_list.refOf(entry);
        QStringList parts = QStringList{ref.name} + m_list.facts(ref);
        for (const BranchList::Count& count : m_list.counts(index))
            parts.append(count.toolTip);
        row.name = parts.join(QStringLiteral(", "));
        break;
    }
    case Kind::stash: {
        const Stash& stash = *m_list.stashOf(entry);
        row.name = QStringLiteral("stash@{%1}, %2").arg(stash.index).arg(stash.message);
        break;
    }
    }
    return row;
}

QRect BranchListRows::rowRect(int index) const {
    return m_list.entryRect(index);
}

int BranchListRows::rowAt(const QPoint& viewportPoint) const {
    return m_list.entryAt(viewportPoint);
}

bool BranchListRows::activateRow(int index) {
    if (index < 0 || index >= rowCount()) return false;
    m_list.activate(index);
    return true;
}

void BranchListRows::scrollToRow(int index) {
    PaintedList::scrollIntoView(&m_list, m_list.entryRect(index));
}

} // namespace corvask
