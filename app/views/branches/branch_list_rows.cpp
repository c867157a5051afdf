/*
 * Describes each entry by name, role, level and fold state, and passes a row's activation on to
 * the same code a click runs. An index is a position in m_entries.
 */
#include "app/views/branches/branch_list.h"

namespace corvask {

// The branches column's entries as the keyboard and screen readers meet them.

int BranchList::rowCount() const {
    return int(m_entries.size());
}

// Unlike activateRow, this does not check the index: the caller keeps it from 0 to rowCount() - 1.
PaintedRows::Row BranchList::row(int index) const {
    const Entry& entry = m_entries[index];
    using Kind = Entry::Kind;
    Row row;
    row.selected = isSelected(entry);
    row.level = 1;
    switch (entry.kind) {
    case Kind::allBranches:
        row.name = QStringLiteral("All branches");
        row.level = 0;
        break;
    case Kind::header:
        row.role = QAccessible::Heading;
        row.name = headerText(entry.section);
        row.expanded = isOpen(entry.section);
        row.level = 0;
        break;
    case Kind::local:
    case Kind::other: {
        const BranchRef& ref = *refOf(entry);
        // The parts join into one spoken name, such as "main, this worktree, 2 to push".
        QStringList parts = QStringList{ref.name} + facts(ref);
        for (const Count& count : counts(index))
            parts.append(count.toolTip);
        row.name = parts.join(QStringLiteral(", "));
        break;
    }
    case Kind::stash: {
        const Stash& stash = *stashOf(entry);
        // The message goes in last, so a "%1" inside it stays as written.
        row.name = QStringLiteral("stash@{%1}, %2").arg(stash.index).arg(stash.message);
        break;
    }
    }
    return row;
}

bool BranchList::activateRow(int index) {
    if (index < 0 || index >= rowCount()) return false;
    activate(index);
    return true;
}

} // namespace corvask
