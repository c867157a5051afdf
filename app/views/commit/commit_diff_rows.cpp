/*
 * Presents the rows of a CommitDiffView to the keyboard and to accessibility clients, and turns
 * their requests back into actions on that view. No row data is kept here: an index is a position
 * in the view's m_rows, so it means the same row only until the view rebuilds them. Descriptions
 * and rectangles are worked out from the view's files, counts and fold state when asked for.
 * Activation goes to the history model or to the view's fold toggle, and a pressed button becomes
 * a click on the view, so mouse and keyboard share one path.
 */
#include "app/views/commit/commit_diff_rows.h"

#include "app/model/history_model.h"
#include "app/ui/painted_list.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/commit/commit_file_view.h"
#include "app/views/commit/file_list.h"
#include "app/views/common/line_text.h"
#include "app/views/common/status_letter.h"

#include <QScrollBar>

namespace corvask {

namespace {

using Kind = CommitDiffView::Row::Kind;

// "Modified, src/app.js, +3 −1", with the path as the row shows it.
QString fileText(const FileDiff& file, const QString& path, std::pair<int, int> counts) {
    return QStringList{StatusLetter::word(file.status), path, LineCounts::text(counts.first, counts.second)}
        .join(QStringLiteral(", "));
}

} // namespace

int CommitDiffRows::rowCount() const {
    return int(m_view.m_rows.size());
}

// The index is not checked here, so callers must pass one from 0 to rowCount() - 1. Which of file,
// hunk and line may be read depends on the kind, as the fields a kind does not use hold -1.
PaintedRows::Row CommitDiffRows::row(int index) const {
    const CommitDiffView::Row& shown = m_view.m_rows[size_t(index)];
    Row row;
    row.role = QAccessible::StaticText;
    row.focusable = false;
    switch (shown.kind) {
    case Kind::divider:
    case Kind::fileListEnd:
        // These rows are only lines and padding, with nothing to read out.
        row.listed = false;
        break;
    case Kind::sectionTitle:
        row.role = QAccessible::Heading;
        row.name = m_view.m_titles.value(shown.file);
        break;
    case Kind::fileListSummary: {
        int added = 0;
        int removed = 0;
        // Totals over the whole commit: files counted as {3, 1} and {2, 4} are summed up as 5
        // added and 5 removed.
        for (const auto& [plus, minus] : m_view.m_counts) {
            added += plus;
            removed += minus;
        }
        row.name = FileList::summary(m_view.m_files.size()) + QStringLiteral(", ") +
                   LineCounts::text(added, removed);
        break;
    }
    case Kind::fileListRow:
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = fileText(m_view.m_files.at(shown.file), m_view.m_files.at(shown.file).newPath,
                            m_view.m_counts[size_t(shown.file)]);
        row.level = 1;
        break;
    case Kind::fileHeader: {
        const FileDiff& file = m_view.m_files.at(shown.file);
        row.role = QAccessible::Heading;
        row.focusable = true;
        row.name = fileText(file, CommitFileView::title(file), m_view.m_counts[size_t(shown.file)]);
        // A file counts as folded only when the history holds its new path, so with no history it
        // is reported as expanded.
        row.expanded = !(m_view.m_history && m_view.m_history->collapsedFiles().contains(file.newPath));
        break;
    }
    case Kind::binary:
        row.name = CommitFileView::binaryText();
        row.level = 1;
        break;
    case Kind::hunkHeader:
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = m_view.m_files.at(shown.file).hunks.at(shown.hunk).header();
        row.level = 1;
        break;
    case Kind::line:
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = LineText::spoken(m_view.m_files.at(shown.file).hunks.at(shown.hunk).lines.at(shown.line));
        row.level = 1;
        break;
    case Kind::status:
        row.name =
            m_view.m_status == CommitDiffView::Status::loading ? QStringLiteral("Loading") : m_view.m_message;
        break;
    }
    return row;
}

// Rounds outwards to whole pixels, so the result covers the row completely.
QRect CommitDiffRows::rowRect(int index) const {
    return m_view.rowRect(m_view.m_rows[size_t(index)]).toAlignedRect();
}

int CommitDiffRows::rowAt(const QPoint& viewportPoint) const {
    // Turns a viewport height into one within the scrolled content: scrolled by 300, a point at y
    // 40 asks for 340.
    return m_view.rowAt(viewportPoint.y() + m_view.verticalScrollBar()->value());
}

// Returns true only if the row had something to do. A listed file becomes the history's scroll
// target, a file header folds or unfolds, and other kinds are left alone.
bool CommitDiffRows::activateRow(int index) {
    if (index < 0 || index >= rowCount() || !m_view.m_history) return false;
    const CommitDiffView::Row& shown = m_view.m_rows[size_t(index)];
    if (shown.kind == Kind::fileListRow) {
        m_view.m_history->setScrollTarget(m_view.m_files.at(shown.file).newPath);
        return true;
    }
    if (shown.kind == Kind::fileHeader) {
        m_view.toggleFold(shown.file);
        return true;
    }
    return false;
}

void CommitDiffRows::scrollToRow(int index) {
    PaintedList::scrollIntoView(&m_view, rowRect(index));
}

QList<PaintedRows::Control> CommitDiffRows::rowControls(int index) const {
    // The range is tested first, as the kind is read straight from m_rows.
    if (index < 0 || index >= rowCount() || m_view.m_rows[size_t(index)].kind != Kind::fileHeader) return {};
    const FileDiff& file = m_view.m_files.at(m_view.m_rows[size_t(index)].file);
    const CommitFileView::Geometry where =
        CommitFileView::geometry(m_view.rowRect(m_view.m_rows[size_t(index)]), file, m_view.offersButtons());
    const bool folded = m_view.m_history && m_view.m_history->collapsedFiles().contains(file.newPath);
    QList<Control> controls;
    controls.append({QAccessible::Button,
                     (folded ? QStringLiteral("Unfold ") : QStringLiteral("Fold ")) + file.newPath,
                     CommitFileView::foldLabel(folded), where.fold.toAlignedRect(), std::nullopt});
    // Buttons without room or not on offer have an empty rectangle and get no entry, so positions
    // shift: with no blame button, history is control 1 instead of 2.
    if (!where.blame.isEmpty())
        controls.append({QAccessible::Button, QStringLiteral("Blame"), CommitFileView::blameHelp(),
                         where.blame.toAlignedRect(), std::nullopt});
    if (!where.history.isEmpty())
        controls.append({QAccessible::Button, QStringLiteral("History"), CommitFileView::historyHelp(),
                         where.history.toAlignedRect(), std::nullopt});
    return controls;
}

// The control number is a position in a freshly built rowControls list, so it must come from the
// same row in its present state. Numbers out of range do nothing.
void CommitDiffRows::pressControl(int index, int control) {
    const QList<Control> controls = rowControls(index);
    if (control < 0 || control >= controls.size()) return;
    // The same as a click at the middle of the button.
    m_view.click(QRectF(controls[control].rect).center());
}

QString CommitDiffRows::pathOf(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    const CommitDiffView::Row& shown = m_view.m_rows[size_t(index)];
    if (shown.kind != Kind::fileListRow && shown.kind != Kind::fileHeader) return {};
    return m_view.m_files.at(shown.file).newPath;
}

} // namespace corvask
