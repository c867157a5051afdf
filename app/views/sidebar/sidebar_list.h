#pragma once

#include "app/ui/painted_list_view.h"
#include "app/views/sidebar/section_header.h"
#include "kit/git/commit_summary.h"
#include "kit/git/file_changes.h"
#include "kit/review/discard_record.h"
#include "kit/review/note_change.h"
#include "kit/review/note_groups.h"
#include "kit/review/review_note.h"

#include <QHash>
#include <QList>
#include <vector>

class QLineEdit;
class QToolButton;

namespace corvask {

class SendNotesButton;
class Sidebar;

// The scrolling list of the changes column, painted: only the rows in view are drawn, so ten
// thousand changed files cost one pass to lay out and a screenful to paint. The filter field is the
// one widget inside it.
class SidebarList : public PaintedListView {
    Q_OBJECT

  public:
    enum class Kind { filter, text, header, file, commit, note, discard, sendNotes };

    struct Item {
        Kind kind;
        int row = 0; // in the list
        qreal height = 0;
        int index = 0; // into the list of its kind
    };

    explicit SidebarList(Sidebar* sidebar);

    // Lays the list out again from the model and the sidebar's view state.
    void rebuild();
    // Lays it out once the model's signals of one change have all been heard (a load announces its
    // changes and more in one go, each a full pass over tens of thousands of files), or as soon as
    // anything asks for the rows.
    void scheduleRebuild();
    // The same for a change of the record: a change of one note is followed in the notes' counts and
    // groups, which are otherwise gathered again from tens of thousands of notes.
    void scheduleRebuildForRecord();

    const std::vector<Item>& items() const { return ensureRows(), m_items; }
    const QList<FileChanges>& files() const { return ensureRows(), m_files; }
    const QList<SectionHeader>& headers() const { return ensureRows(), m_headers; }
    const QList<QString>& texts() const { return ensureRows(), m_texts; }
    const QList<CommitSummary>& commits() const { return ensureRows(), m_commits; }
    const QList<ReviewNote>& notes() const { return ensureRows(), m_notes; }
    const QList<DiscardRecord>& discards() const { return ensureRows(), m_discards; }
    // Where the file's row is, in content coordinates; null when it is not listed.
    QRectF fileRect(const QString& path) const;
    QRectF itemRect(const Item& item) const;
    // The first header with this title; null when the section is not shown.
    const SectionHeader* header(const QString& title) const;
    const Item* itemAt(const QPointF& contentPoint) const;

    // Scrolls just enough for the file's row to be seen.
    void scrollToFile(const QString& path);
    // A click at a point of the viewport, as the mouse would give it.
    void clickAt(const QPointF& viewportPoint);
    QLineEdit* filterField() const { return m_filterField; }
    // The send button under the open notes; hidden while no open note is unsent.
    SendNotesButton* sendNotesButton() const { return m_sendNotes; }
    QToolButton* clearButton() const { return m_clearButton; }

  protected:
    // The rows as the keyboard and screen readers meet them (sidebar_list_rows.cpp).
    int rowCount() const override;
    Row row(int index) const override;
    bool activateRow(int index) override;
    int heightOfRow(int index) const override;
    void paintRow(QPainter& painter, int index, const QRect& rect) override;
    // The column's own background shows through.
    void paintBackground(QPainter&, const QRect&) override {}

    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void queueRebuild();
    void ensureRows() const;
    void followFocusedFile();
    bool moveKeyboard(int step, bool everyRow);

    void append(Kind kind, qreal height, int index);
    void placeFilter();
    void placeSendNotes();
    qreal offset() const;

    Sidebar* m_sidebar;
    QLineEdit* m_filterField;
    QToolButton* m_clearButton;
    SendNotesButton* m_sendNotes;
    bool m_dirty = false; // a rebuild is on its way
    std::vector<Item> m_items;
    std::vector<int> m_rowHeights; // the items' heights in whole pixels
    QList<FileChanges> m_files;
    // Open notes by path, and the open and outdated notes, kept from one rebuild to the next while the
    // record changes by a note at a time and nothing else they read changes; and the note to follow.
    struct NoteReads {
        QHash<QString, qsizetype> counts;
        NoteGroups groups;
    };
    std::optional<NoteReads> m_noteReads;
    bool m_gathersNotes = true;
    std::optional<NoteChange> m_noteChange;
    QList<SectionHeader> m_headers;
    QList<QString> m_texts;
    QList<CommitSummary> m_commits;
    QList<ReviewNote> m_notes;
    QList<DiscardRecord> m_discards;
};

} // namespace corvask
