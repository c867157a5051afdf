/*
 * Describes the rows of the painted list to the keyboard and screen readers, and carries out what
 * a row does when it is activated. An item holds a kind and an index into the list of that kind,
 * so the methods pick the list by kind first. Asking for the row count, a row or its activation
 * lays out a pending rebuild before any index is used. Actions go out to the sidebar or to
 * NoteRow, while the selected marks are read back from ReviewState. The last two methods keep the
 * keyboard's row and the focused file together.
 */
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/round_view.h"
#include "app/ui/minute_ticker.h"
#include "app/views/common/file_row.h"
#include "app/views/common/note_row.h"
#include "app/views/common/status_badge.h"
#include "app/views/sidebar/sidebar.h"
#include "app/views/sidebar/sidebar_list.h"
#include "kit/history/relative_time.h"

#include <QScrollBar>
#include <algorithm>

namespace corvask {

namespace {

// Empty parts are dropped before joining, so callers can pass an optional part as an empty string:
// "a", "" and "b" give "a, b", with no stray comma.
QString joined(const QStringList& parts) {
    QStringList shown;
    for (const QString& part : parts)
        if (!part.isEmpty()) shown.append(part);
    return shown.join(QStringLiteral(", "));
}

} // namespace

int SidebarList::rowCount() const {
    ensureRows();
    return int(m_items.size());
}

PaintedRows::Row SidebarList::row(int index) const {
    ensureRows();
    // The index is not checked here, so it must lie from 0 to rowCount() - 1.
    const Item& item = m_items[size_t(index)];
    const RepositoryState& model = *m_sidebar->model();
    Row row;
    switch (item.kind) {
    case Kind::filter:
    case Kind::sendNotes:
        // Widgets of their own, listed by the bus as they are.
        row.listed = false;
        row.focusable = false;
        break;
    case Kind::text:
        row.role = QAccessible::StaticText;
        row.name = m_texts[item.index];
        row.focusable = false;
        break;
    case Kind::header: {
        const SectionHeader& header = m_headers[item.index];
        row.role = QAccessible::Heading;
        // A count of 0 is still read out, since "0" is not an empty part.
        row.name = joined({header.title, QString::number(header.count)});
        row.expanded = header.expanded;
        if (!header.actions.isEmpty()) row.description = header.menuLabel();
        break;
    }
    case Kind::file: {
        const FileChanges& file = m_files.at(item.index);
        // Rows of files need m_noteReads to be filled by then. A path without open notes counts as
        // 0, which leaves the notes out of the name.
        const qsizetype notes = m_noteReads->counts.value(file.path());
        const FileRow shown(model, file, notes);
        const ReviewState& review = ReviewState::of(model);
        // A file changed since it was viewed is named so even if it also counts as viewed, because
        // that test comes first. With 3 open notes the name ends in "3 open notes".
        row.name = joined({StatusBadge::word(file), file.path(), shown.summary(),
                           review.changedSinceViewed(file) ? QStringLiteral("changed since viewed")
                           : review.isViewed(file)         ? QStringLiteral("viewed")
                                                           : QString(),
                           notes == 1  ? QStringLiteral("1 open note")
                           : notes > 1 ? QStringLiteral("%1 open notes").arg(notes)
                                       : QString()});
        // With no focused file the optional is empty and equals no path, so no file row is
        // selected.
        row.selected = review.focusedFile() == file.path();
        row.level = 1;
        break;
    }
    case Kind::commit: {
        const CommitSummary& commit = m_commits[item.index];
        // An invalid date drops out of the name instead of being read as a time.
        row.name = joined({commit.subject, commit.hash,
                           commit.date.isValid()
                               ? RelativeTime::string(commit.date, MinuteTicker::shared().now(), QLocale())
                               : QString()});
        row.selected = ReviewState::of(model).roundView() == RoundView::sinceCommit(commit);
        row.level = 1;
        break;
    }
    case Kind::note: {
        const ReviewNote& note = m_notes.at(item.index);
        row.name =
            joined({ReviewNote::title(note.status), NoteRow::location(note), NoteRow::bodyText(note.body)});
        row.selected = ReviewState::of(model).focusedNote() == note.id;
        row.level = 1;
        break;
    }
    case Kind::discard: {
        const DiscardRecord& record = m_discards[item.index];
        row.name = joined({QStringLiteral("Discarded"), record.path,
                           RelativeTime::string(record.date, MinuteTicker::shared().now(), QLocale())});
        // Names what activateRow does for this kind; the two have to change together.
        row.description = QStringLiteral("Restore");
        row.level = 1;
        break;
    }
    }
    return row;
}

// Returns true only when the row had an action to run.
bool SidebarList::activateRow(int index) {
    ensureRows();
    // Covers -1, the value that stands for no focused row, as well as indexes past the end.
    if (index < 0 || index >= rowCount()) return false;
    const Item& item = m_items[size_t(index)];
    switch (item.kind) {
    case Kind::file:
        m_sidebar->focusFile(m_files.at(item.index).path());
        return true;
    case Kind::header:
        // A header whose expanded is unset cannot be folded and has no action.
        if (!m_headers[item.index].expanded) return false;
        // Every header that can be folded switches the outdated notes: expanded true becomes
        // setShowsOutdated(false). Another foldable section would need a case of its own here.
        m_sidebar->setShowsOutdated(!*m_headers[item.index].expanded);
        return true;
    case Kind::commit:
        m_sidebar->showChangesSinceCommit(m_commits[item.index]);
        return true;
    case Kind::note:
        NoteRow::click(*m_sidebar->model(), m_notes.at(item.index));
        return true;
    case Kind::discard:
        m_sidebar->restoreDiscard(m_discards[item.index]);
        return true;
    case Kind::filter:
    case Kind::text:
    case Kind::sendNotes:
        return false;
    }
    return false;
}

void SidebarList::followFocusedFile() {
    const std::optional<QString>& path = ReviewState::of(*m_sidebar->model()).focusedFile();
    const int focused = painted().focusRow();
    if (!path) {
        // Only a file row loses the keyboard when no file is focused; a header, commit or note
        // keeps it.
        if (focused >= 0 && m_items[size_t(focused)].kind == Kind::file) painted().setFocusRow(-1);
        return;
    }
    // Searches the rows in order and stops at the first match. When the focused file is not
    // listed, the keyboard's row stays where it was.
    for (size_t index = 0; index < m_items.size(); ++index)
        if (m_items[index].kind == Kind::file && m_files.at(m_items[index].index).path() == *path) {
            painted().setFocusRow(int(index));
            painted().announceSelection(int(index));
            return;
        }
}

bool SidebarList::moveKeyboard(int step, bool everyRow) {
    // The arrows walk the files, as the file commands do; with Ctrl, as in Qt's item views, they move
    // the keyboard over every row with an action or a menu (headers, commits, notes, discards), and
    // Return acts on it. From such a row the plain arrows go on over every row.
    const int focused = painted().focusRow();
    // The test for a negative row comes first, since it guards the index into m_items.
    if (!everyRow && (focused < 0 || m_items[size_t(focused)].kind == Kind::file))
        return m_sidebar->moveFocus(step);
    if (!painted().moveFocus(step)) return false;
    const Item& item = m_items[size_t(painted().focusRow())];
    // A plain arrow that lands on a file from another kind of row focuses that file too; with Ctrl
    // only the keyboard moves.
    if (!everyRow && item.kind == Kind::file) m_sidebar->focusFile(m_files.at(item.index).path());
    return true;
}

} // namespace corvask
