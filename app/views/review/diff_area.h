#pragma once

#include "app/model/hunk_stop.h"
#include "app/model/repository_pointer.h"
#include "app/ui/painted_list_view.h"
#include "app/views/common/line_text.h"
#include "app/views/review/diff_rows.h"
#include "app/views/review/wrapped_line_heights.h"
#include "kit/git/file_changes.h"
#include "kit/git/line_ref.h"
#include "kit/review/note_change.h"
#include "kit/review/review_note.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <vector>

class QMenu;

namespace corvask {

class DiffScroller;
class ImageDiff;
class RepositoryState;

// The review diff: every changed file of the selected worktree as a header and a body, in one
// painted list. The rows come from `DiffRows` (headers, notices, part labels, hunk headers and line
// rows) and only those inside the viewport are styled, laid out and painted; row offsets live in a
// prefix-sum index, so cost follows the viewport and not the diff. Wrapped lines start with an
// estimated height and get their measured one when they come into view, the first visible row
// staying where it is. The header of the file under the top edge is pinned there.
class DiffArea : public PaintedListView {
    Q_OBJECT

  public:
    using RowKind = DiffRows::RowKind;
    using Row = DiffRows::Row;

    // What a point of the viewport would act on.
    enum class Target : quint8 {
        none,
        oldGutter,  // the old-number gutter of a unified row, or the left half's gutter
        newGutter,  // the new-number gutter of a unified row, or the right half's gutter
        noteButton, // the add-note button that replaces the kind sign of the hovered line
        hunkAction, // "Stage hunk", "Stage lines", "Unstage hunk" or "Unstage lines"
        hunkMenu,   // "More hunk actions"
        unfold,     // a folded notice or the large-diff button
        askAgent,   // "Ask Agent to Resolve"
        readBranch, // "Read the whole branch"
        text,       // a line's text
        headerFold, // a file header's chevron, its actions and its "Viewed" check box
        headerStage,
        headerUnstage,
        headerBlame,
        headerHistory,
        headerEditor,
        headerViewed,
        conflictControl, // a button or menu of a conflicted file's view
    };
    struct Hit {
        Target target = Target::none;
        int row = -1;
        bool right = false; // the right half of a side-by-side row
        int control = -1;   // which control of a conflict row
    };

    static constexpr int gutterWidth = 50;
    static constexpr int fileHeaderHeight = 36;

    explicit DiffArea(RepositoryState* model, QWidget* parent = nullptr);
    ~DiffArea() override;

    RepositoryState* model() const { return m_model; }

    // The layout follows the preferences "splitDiff", "collapseLines" and "wrapLines"; the setters
    // change this area alone. Side by side only once the area is wide enough.
    bool preferSplit() const { return m_preferSplit; }
    void setPreferSplit(bool prefer);
    bool split() const;
    int collapseLines() const { return m_collapseLines; }
    void setCollapseLines(int lines);
    bool wrapLines() const { return m_wrapLines; }
    void setWrapLines(bool wrap);
    // Folded bodies the user asked to see; only grows.
    const QSet<QString>& expanded() const { return m_expanded; }
    void expand(const QString& key);

    // The flat list of rows, built again when what it shows changes; a huge diff is built in steps
    // between events, and this finishes the build.
    const std::vector<Row>& rows() const;
    // While a huge diff is being built, and how far it got (0 to 1).
    bool isBuilding() const { return m_built.isBuilding(); }
    double buildProgress() const;
    // The body chosen for a file of the model's changes.
    DiffBody body(int file) const;
    // A row's rectangle in viewport coordinates, measured first when it is wrapped.
    QRect rowRect(int row) const override;
    Hit hitTest(const QPoint& point) const;
    // Where a target of a row is, in viewport coordinates; empty when the row has none.
    QRect targetRect(int row, Target target, bool right = false) const;
    // The text the rows show at a point and its selection, as the Copy command copies it.
    QString selectedText() const;
    // The width of the unwrapped canvas; 0 while every body wraps.
    int canvasWidth() const;
    // Hunk headers under the pointer, for the actions' fade; public for tests.
    void hoverRow(int row, bool right = false);
    // A conflicted file's rows as built; none for another body.
    const ConflictRows* conflictRows(int file) const;
    // Where a control of a conflict row is, in viewport coordinates.
    QRect conflictControlRect(int row, int control) const;
    // The menu of a conflicted file's view, for the caller to show and delete.
    QMenu* conflictMenu(int file);

    // The widget placed over a note row while it is in view; none for other rows or out of view.
    QWidget* noteWidget(int row) const;

  protected:
    // The rows as the keyboard and screen readers meet them: file headers, part labels, hunk
    // headers, lines with their numbers and kind, notes and a conflicted file's rows.
    int rowCount() const override;
    PaintedRows::Row row(int index) const override;
    bool activateRow(int index) override;
    // Rows that are buttons, which Return and Space press: a notice, a conflict's placeholder, a
    // file header.
    bool actsAsButton(int index) const;
    void scrollToRow(int index) override;
    QList<Control> rowControls(int index) const override;
    void pressControl(int index, int control) override;
    int heightOfRow(int row) const override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // A line's styled text and its layout at the width it was laid out for.
    struct LineCache {
        StyledText styled;
        std::unique_ptr<QTextLayout> layout;
        int width = -1;
    };
    // Where a text selection starts or ends.
    struct TextPoint {
        int row = -1;
        int position = 0;
        friend bool operator==(const TextPoint&, const TextPoint&) = default;
    };

    void scheduleRebuild();
    // A change of the record: one note's change is followed in the rows built, any other builds them.
    void recordChanged();
    // Follows the note waiting and the draft's move once the signals of one change have been heard.
    void scheduleFollow();
    // Starts a build when what the rows show changed, or follows the notes; the rows built so far are
    // consistent.
    void ensureRows() const;
    void finishRows() const;
    void rebuild();
    // The file under the top edge and how far down it the edge is, to put back once the rows change.
    struct ReadingPlace {
        QString path;
        qint64 delta = 0;
    };
    std::optional<ReadingPlace> readingPlace() const;
    // Puts the file of m_anchorPath back under the top edge once its rows are laid out (all, once done).
    void restoreAnchor(bool done);
    // Rows that stand at other indices leave the hover, the selections and the styled lines.
    void forgetRowState();
    // Builds one step, or to the end, lays the new rows out, then schedules the next step.
    void continueBuild(bool inSteps);
    // A row's height before it is measured; small rows have fixed heights.
    int estimateHeight(const Row& row, int codeLine) const;
    // The horizontal range and both bars' steps; the vertical range is the list's own.
    void updateScrollBars();
    // Measures wrapped rows from the first visible one down to the bottom edge.
    void measureVisibleRows();
    // While the event loop is idle, lays out the lines of the page under the viewport and of the one
    // over it, so that a Page Down or Page Up only draws.
    void scheduleLayoutAhead();
    void layoutAhead();
    int measuredHeight(int row);
    void forgetLayouts();
    void forgetStyles();
    // Lets go of some of the lines farthest from the viewport.
    void forgetFarLines() const;

    // Rows and their content.
    bool isSelected(const Row& row, int line) const;
    // The lines chosen in the row's part, and those of them in the row's hunk.
    QSet<LineRef> partSelection(const Row& row) const;
    QSet<LineRef> hunkSelection(const Row& row) const;
    bool hunkActionsShown(const Row& row) const;
    int textX(bool right) const;
    int textWidth() const;
    int halfWidth() const;
    LineCache& lineCache(int row, bool right) const;
    QTextLayout& layout(int row, bool right) const;
    int firstVisibleRow() const;
    int headerRowOf(int file) const;
    int pinnedFile() const;
    void followReadingPosition();

    // Painting.
    void paintRow(QPainter& painter, int row, const QRect& rect) override;
    void paintFileHeader(QPainter& painter, int file, const QRect& rect);
    void paintLine(QPainter& painter, int row, const QRect& rect);
    void paintHalf(QPainter& painter, int row, bool right, const QRect& rect);
    void paintHunkHeader(QPainter& painter, int row, const QRect& rect);
    void paintEmptyState(QPainter& painter, const QRect& rect);
    void paintBuildProgress(QPainter& painter);
    // The pieces of the empty state, a centred column 120 pixels under the top of its row.
    struct EmptyStateParts {
        QRect symbol, title, text, link;
    };
    EmptyStateParts emptyStateParts(const QRect& rect) const;
    QString emptyTitle() const;

    // The keyboard's current row.
    // Moves it to the next row the keyboard stops on (starting in view when it has none there); on a
    // line it selects that line alone, and with `extend` the changed lines from where it began.
    void moveCurrentRow(int step, bool extend);
    // A keyboard without a row in view begins at the first one the reader sees; false when none is.
    bool beginCurrentRowInView();
    void selectRange(int anchor, int current);
    // The changed lines of a line row, both halves of a side-by-side one.
    QSet<LineRef> changedLines(const Row& row) const;
    // The half a side-by-side row's keyboard acts on: the side that changed.
    bool changedSideIsRight(const Row& row) const;
    bool inFocusedHunk(const Row& row, const std::optional<HunkStop>& focused) const;

    // Acting.
    void act(const Hit& hit, Qt::KeyboardModifiers modifiers, const QPoint& global);
    void showHunkMenu(int row, const QPoint& global);
    QString hunkActionText(const Row& row) const;
    // Where the no-newline mark of a line is drawn, in viewport coordinates.
    QRectF noNewlineMark(int row, bool right) const;
    TextPoint textPoint(const QPoint& point) const;
    void copySelection() const;
    void animateHeaders();

    // Note rows.
    static bool isNoteRow(RowKind kind) { return DiffRows::isNoteRow(kind); }
    static bool isLineRow(RowKind kind) { return DiffRows::isLineRow(kind); }
    int estimateNoteHeight(const Row& row) const;
    QWidget* placedNoteWidget(int row);
    int noteRowHeight(int row);
    void placeNoteWidgets();
    void draftChanged();
    // Follows the waiting change of a note and the draft's move in the rows, or builds them again.
    void followNotes();

    QHash<QString, QPointer<QWidget>> m_noteWidgets; // by noteKey
    // A notes row's guessed height and what it was guessed from: its notes' bodies, held so that the
    // same text is known by its address, their line counts, the draft and the line spacing. Within a
    // build a row's notes stay as they are.
    struct NoteEstimate {
        QList<QString> bodies;
        std::vector<int> lines;
        bool draft = false;
        int callout = 0;
        int height = 0;
    };
    // By noteKey: this build's rows, and the last build's, which a row takes over while its notes
    // are the same, so a change of the record guesses only the rows it touched.
    mutable QHash<QString, NoteEstimate> m_noteEstimates;
    mutable QHash<QString, NoteEstimate> m_lastNoteEstimates;
    int m_notesGeneration = 0;
    // Conflicted files.
    int conflictRowHeight(const Row& row) const;
    void paintConflictRow(QPainter& painter, int row, const QRect& rect);
    Hit conflictHit(int row, const QPoint& point) const;
    QString conflictHelp(const Hit& hit) const;
    // The buttons of a conflict row, in the order of its layout's rectangles.
    QList<ConflictRows::Control> conflictControls(int row) const;
    void actOnConflict(const Hit& hit, const QPoint& global);

    RepositoryPointer m_model;
    bool m_preferSplit;
    int m_collapseLines;
    bool m_wrapLines;
    QSet<QString> m_expanded;
    QString m_query;

    mutable bool m_dirty = true;
    // A follow of the notes is on its way, with the change of a note it follows.
    bool m_followDue = false;
    std::optional<NoteChange> m_followedChange;
    DiffRows m_built;
    bool m_stepQueued = false;
    bool m_builtSplit = false;
    // The file to put back under the top edge once its rows are built, and the rows laid out yet.
    QString m_anchorPath;
    qint64 m_anchorDelta = 0;
    bool m_laidOut = false;
    std::vector<bool> m_measured;
    mutable std::unordered_map<qint64, LineCache> m_lines;
    bool m_aheadQueued = false;
    mutable WrappedLineHeights m_conflictLineHeights;
    int m_codeLine = 0; // the code font's line spacing, asked once per build step
    int m_lastWidth = -1;

    Hit m_hovered;
    Hit m_pressed;
    QHash<int, qreal> m_headerOpacity; // hunk header rows whose actions are fading
    QTimer m_fade;
    TextPoint m_selectionStart;
    TextPoint m_selectionEnd;
    bool m_selectionRight = false;
    bool m_selecting = false;
    int m_keyAnchor = -1; // the row where the keyboard's line selection began
    // A file header's path, selected whole for copying.
    QString m_selectedPath;

    // File headers, image diffs and scrolling to files and hunks.
    friend class DiffScroller;
    QRect pinnedHeaderRect(int file) const;
    std::optional<Hit> headerHit(const QPoint& point) const;
    // The file whose header (pinned or in the list) is under the point, with that header's rectangle.
    std::optional<std::pair<int, QRect>> headerUnder(const QPoint& point) const;
    // Selects the path of the header under the point; false when the point is not on a path.
    bool selectHeaderPath(const QPoint& point);
    // The path of the focused row's file header, if the keyboard is on one.
    QString focusedHeaderPath() const;
    QRect headerTargetRect(int row, Target target) const;
    QString headerHelp(const Hit& hit) const;
    void actOnHeader(const Hit& hit);
    void syncImageDiffs();
    void placeImageDiffs();
    int imageRowHeight(int file) const;
    void imageLoaded(const QString& path);
    DiffScroller* m_scroller = nullptr;
    QElapsedTimer m_fadeClock;
    QHash<QString, QPointer<ImageDiff>> m_imageDiffs;
};

} // namespace corvask
