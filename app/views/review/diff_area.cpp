/*
 * Shows the review's diff as one scrollable list of painted rows and turns mouse and keyboard
 * input on them into review operations. Model signals mostly just mark the rows stale; a queued
 * call, or the first reader that asks for current rows, then starts a rebuild, which runs at once
 * or in steps between events. Row heights start as estimates and are replaced by measured ones as
 * rows come into view. Styled lines and their text layouts are cached per row and side. A pointer
 * position becomes a Hit, which act() carries out. Row numbers hold only until the next rebuild,
 * so state tied to them is dropped with the rows.
 */
#include "app/views/review/diff_area.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/hunk_stop.h"
#include "app/model/operation_status.h"
#include "app/model/part_key.h"
#include "app/model/preferences.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/views/review/diff_scroller.h"
#include "app/views/review/image_diff.h"
#include "kit/git/diff_scope.h"
#include "kit/git/patch_builder.h"
#include "kit/review/agent_request.h"
#include "kit/review/review_record.h"
#include "kit/syntax/syntax_language.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace corvask {

namespace {

// A full fade takes 120 ms, advanced every 16 ms: an even tick moves the opacity by 16 / 120,
// about 0.13, so a header is fully shown after eight ticks.
constexpr int fadeMs = 120;
constexpr int fadeTick = 16;
constexpr int bottomPadding = 80;
// Lines styled and laid out at most, and how many of those farthest from the viewport go at a time
// once there are that many: letting go of them all at once would hold a paint up.
constexpr size_t lineCacheLimit = 4096;
constexpr size_t linesLetGo = 512;
// What one idle pass of laying out ahead may take.
constexpr int aheadBudgetMs = 8;

// Gives the two sides of a row neighbouring keys: row 7 has 14 on the left and 15 on the right.
// Because keys grow with the row, the difference between two keys also measures how far apart
// their lines are, which forgetFarLines() relies on.
qint64 cacheKey(int row, bool right) {
    return qint64(row) * 2 + (right ? 1 : 0);
}

} // namespace

// Reads the layout preferences and connects the area to the model's states. Signals that can
// change which rows exist lead to scheduleRebuild(), while those that change only how rows look
// repaint the viewport. New syntax or search text also drops the styled lines, since both are
// worked into them.
DiffArea::DiffArea(RepositoryState* model, QWidget* parent)
    : PaintedListView(parent), m_model(model), m_preferSplit(Preferences::shared().splitDiff()),
      m_collapseLines(Preferences::shared().collapseLines()), m_wrapLines(Preferences::shared().wrapLines()) {
    setObjectName(QStringLiteral("DiffArea"));
    setFocusPolicy(Qt::StrongFocus);
    // Each paint fills the whole viewport first, so nothing under it is painted: a frame of a huge
    // side-by-side diff has no time to spare for the panel beneath.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The layout preferences reach an open diff at once, wherever they change.
    const Preferences& preferences = Preferences::shared();
    connect(&preferences, &Preferences::splitDiffChanged, this,
            [this] { setPreferSplit(Preferences::shared().splitDiff()); });
    connect(&preferences, &Preferences::collapseLinesChanged, this,
            [this] { setCollapseLines(Preferences::shared().collapseLines()); });
    connect(&preferences, &Preferences::wrapLinesChanged, this,
            [this] { setWrapLines(Preferences::shared().wrapLines()); });

    m_fade.setInterval(fadeTick);
    connect(&m_fade, &QTimer::timeout, this, &DiffArea::animateHeaders);
    m_scroller = new DiffScroller(this);
    // The user's own scrolling (wheel, bar, page steps) moves the focus to the file being read, so
    // the sidebar follows; the scrolls the area makes itself leave it where it was put.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        // The bar emits actionTriggered before its value has taken the new position, so the row
        // under the top edge is looked up from the event queue, after the scroll has happened.
        QMetaObject::invokeMethod(this, &DiffArea::followReadingPosition, Qt::QueuedConnection);
    });

    for (auto changed : {&ChangesState::changesChanged, &ChangesState::generatedFilesChanged})
        connect(&ChangesState::of(*model), changed, this, &DiffArea::scheduleRebuild);
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, this,
            &DiffArea::scheduleRebuild);
    // Only the empty state waits for the first load: the rows of changes are the same either side.
    connect(&ChangesState::of(*model), &ChangesState::hasLoadedChanged, this, [this] {
        if (ChangesState::of(*m_model).changes().isEmpty()) scheduleRebuild();
    });
    for (auto changed : {&HistoryState::conflictTextsChanged, &HistoryState::conflictSidesChanged})
        connect(&HistoryState::of(*model), changed, this, &DiffArea::scheduleRebuild);
    connect(&ReviewState::of(*model), &ReviewState::recordChanged, this, &DiffArea::recordChanged);
    for (auto changed : {&ReviewState::roundViewChanged, &ReviewState::ignoresWhitespaceChanged})
        connect(&ReviewState::of(*model), changed, this, &DiffArea::scheduleRebuild);
    connect(&OperationStatus::of(*model), &OperationStatus::errorMessageChanged, this,
            &DiffArea::scheduleRebuild);
    connect(WindowPresentation::of(*model), &WindowPresentation::collapsedFilesChanged, this,
            &DiffArea::scheduleRebuild);
    for (auto changed : {&ReviewState::selectionChanged, &ReviewState::focusedHunkChanged})
        connect(&ReviewState::of(*model), changed, viewport(), qOverload<>(&QWidget::update));
    connect(&BranchState::of(*model), &BranchState::branchChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&ReviewState::of(*model), &ReviewState::draftNoteChanged, this, &DiffArea::draftChanged);
    connect(&ReviewState::of(*model), &ReviewState::syntaxChanged, this, [this] {
        forgetStyles();
        viewport()->update();
    });
    // The search text counts only while finding is on; otherwise the query is empty and the
    // highlights go. Both signals below may fire for one change, so an unchanged query returns
    // before the styled lines are thrown away again.
    auto query = [this] {
        const WindowPresentation* shown = WindowPresentation::of(*m_model);
        const QString next = shown->isFindingInDiff() ? shown->diffQuery() : QString();
        if (next == m_query) return;
        m_query = next;
        forgetStyles();
        viewport()->update();
    };
    connect(WindowPresentation::of(*model), &WindowPresentation::diffQueryChanged, this, query);
    connect(WindowPresentation::of(*model), &WindowPresentation::isFindingInDiffChanged, this, query);
    // Takes over a search that was already open before the signals were connected.
    query();
}

DiffArea::~DiffArea() = default;

void DiffArea::setPreferSplit(bool prefer) {
    if (m_preferSplit == prefer) return;
    m_preferSplit = prefer;
    scheduleRebuild();
}

// The preference alone does not decide: the width has a say, so a resize can change the answer.
// The widget's own width is used, not the viewport's, so a scroll bar that appears or goes cannot
// flip the layout.
bool DiffArea::split() const {
    return DiffBody::split(m_preferSplit, width());
}

void DiffArea::setCollapseLines(int lines) {
    m_collapseLines = lines;
    scheduleRebuild();
}

void DiffArea::setWrapLines(bool wrap) {
    m_wrapLines = wrap;
    scheduleRebuild();
}

// Remembers a fold as opened and rebuilds with it, since the set of keys is handed to each build.
// An empty key means there is nothing to unfold, and a key already in the set would only cost a
// rebuild with the same result.
void DiffArea::expand(const QString& key) {
    if (key.isEmpty() || m_expanded.contains(key)) return;
    m_expanded.insert(key);
    scheduleRebuild();
}

// Marks the rows stale and queues one rebuild, so a burst of signals costs a single pass. The
// queued call goes through ensureRows(), which does not rebuild again if a hit test or another
// reader has done so in the meantime.
void DiffArea::scheduleRebuild() {
    if (m_dirty) return;
    m_dirty = true;
    QMetaObject::invokeMethod(
        this, [this] { ensureRows(); }, Qt::QueuedConnection);
    viewport()->update();
}

// Brings stale rows up to date for const readers too. A rebuild also clears m_followDue, so notes
// are followed on their own only when no rebuild is due. After this the build of a huge diff may
// still be under way; finishRows() is for callers that need the rows complete.
void DiffArea::ensureRows() const {
    if (m_dirty)
        const_cast<DiffArea*>(this)->rebuild();
    else if (m_followDue)
        const_cast<DiffArea*>(this)->followNotes();
}

// Runs a stepwise build to its end in this call, without a time budget, so it can block for a
// while on a huge diff. A step still waiting in the queue then finds nothing being built and
// returns.
void DiffArea::finishRows() const {
    ensureRows();
    auto* self = const_cast<DiffArea*>(this);
    while (self->m_built.isBuilding())
        self->continueBuild(false);
}

const std::vector<DiffArea::Row>& DiffArea::rows() const {
    finishRows();
    return m_built.rows();
}

DiffBody DiffArea::body(int file) const {
    finishRows();
    return m_built.entry(file).body;
}

// Reads the build as it stands. Going through finishRows() as the readers above do would complete
// the build just to report on it.
double DiffArea::buildProgress() const {
    return m_built.progress();
}

// --- building the rows ---

std::optional<DiffArea::ReadingPlace> DiffArea::readingPlace() const {
    // There is no place to keep without rows, or when the row at the top edge belongs to no file,
    // which a file number below 0 marks.
    const int first = m_built.empty() ? -1 : firstVisibleRow();
    if (first < 0 || m_built.row(first).file < 0 || !m_model) return std::nullopt;
    const int file = m_built.row(first).file;
    // The file number comes from the rows as last built, while the list of changes may have become
    // shorter since, and a build cut short may not have reached every header. The number is
    // checked against both before it is used as an index.
    if (file >= ChangesState::of(*m_model).changes().size() || size_t(file) >= m_built.headerRows().size())
        return std::nullopt;
    // The place is kept relative to the file's header, so it survives changes in the files above.
    // With the header at offset 1000 and the bar at 1240, the delta is 240.
    return ReadingPlace{ChangesState::of(*m_model).changes()[file].path(),
                        verticalScrollBar()->value() - offsetOf(m_built.headerRow(file))};
}

// Drops the state tied to row numbers: cached lines, hover, keyboard anchor, header fades and text
// selection. A rebuild numbers the rows anew, so any of it left over would point at another line
// or past the end. The selected header path goes along with the text selection.
void DiffArea::forgetRowState() {
    m_lines.clear();
    m_hovered = {};
    m_keyAnchor = -1;
    m_pressed = {};
    m_headerOpacity.clear();
    m_selectionStart = m_selectionEnd = {};
    m_selectedPath.clear();
}

// Starts the rows over from the model. The flags are cleared first, so a call to ensureRows() from
// further down does not start a second rebuild inside this one. The reading place has to be taken
// before m_built.start(), because it is worked out from the old rows.
void DiffArea::rebuild() {
    m_dirty = false;
    m_followDue = false;
    m_followedChange.reset();
    // Keep the file under the top edge where it is. A build cut short keeps the place the one
    // before it was to restore.
    const std::optional<ReadingPlace> place = readingPlace();
    if (place || !m_built.isBuilding()) {
        m_anchorPath = place ? place->path : QString();
        m_anchorDelta = place ? place->delta : 0;
    }

    ++m_notesGeneration;
    forgetRowState();
    // Keeps the layout these rows are made for. split() follows the width at once, whereas
    // geometry and hit testing must go by the layout the existing rows really have until the next
    // rebuild.
    m_builtSplit = split();
    m_measured.clear();
    m_laidOut = false;
    if (!m_model) {
        m_built.clear();
        return;
    }
    m_built.start(*m_model, {m_builtSplit, m_wrapLines, m_collapseLines, m_expanded});
    // Rows whose notes are gone take nothing over: only the last build's guesses are kept.
    m_lastNoteEstimates = std::exchange(m_noteEstimates, {});
    m_lastWidth = viewport()->width();
    updateScrollBars();
    // With no file to go back to, the list starts at the top instead of at an offset that belonged
    // to other rows.
    if (m_anchorPath.isEmpty()) verticalScrollBar()->setValue(0);
    // A diff of ordinary size is built at once; only a huge one is built in steps between events.
    continueBuild(m_built.needsSteps());
}

// Runs one step of the build, or all of it when `inSteps` is false, then lays out the new rows,
// tries to restore the reading place and queues the next step if rows are still to come. Calling
// it with no build under way does nothing.
void DiffArea::continueBuild(bool inSteps) {
    if (!m_built.isBuilding() || !m_model) return;
    DiffRows::StepBudget budget;
    budget.limited = inSteps;
    budget.clock.start();
    const bool done = m_built.build(budget);
    // Set before the rows are laid out, because heightOfRow() estimates with this value.
    m_codeLine = QFontMetrics(Font::code()).lineSpacing();
    // Growing the list keeps the marks of rows measured in earlier steps and adds the new rows as
    // not yet measured.
    m_measured.resize(m_built.size(), false);
    // The first step of a build lays out anew; the later ones add their rows after it.
    if (m_laidOut)
        rowsAppended();
    else
        rowsChanged();
    m_laidOut = true;
    if (done) {
        m_lastNoteEstimates.clear();
        syncImageDiffs();
        // Image rows take the height of the pictures just handed over.
        for (int row = 0; row < int(m_built.size()); ++row)
            if (m_built.row(row).kind == RowKind::imageDiff)
                setRowHeight(row, imageRowHeight(m_built.row(row).file));
    }
    updateScrollBars();

    restoreAnchor(done);
    if (!done && !m_stepQueued) {
        // One step waits in the queue at a time, whichever build it finds there.
        m_stepQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the step runs, so that the step can queue the one after it. When
                // the rows have become stale in the meantime, continuing would be wasted work: the
                // pending rebuild starts a build of its own.
                m_stepQueued = false;
                if (!m_dirty) continueBuild(true);
            },
            Qt::QueuedConnection);
    }
    viewport()->update();
}

// Scrolls the remembered file back to where it was under the top edge. During a stepwise build it
// waits until the content fills a viewport from there on, since the bar cannot go beyond its
// range: a header at 3000 with a delta of 240 and a viewport of 600 needs 3840 of content. A
// finished build goes as far as it can and forgets the path, also when the file is no longer
// there.
void DiffArea::restoreAnchor(bool done) {
    // The file that was under the top edge goes back there once its rows are in.
    if (!m_anchorPath.isEmpty()) {
        const QList<FileChanges>& changes = ChangesState::of(*m_model).changes();
        for (int file = 0; file < int(m_built.headerRows().size()); ++file) {
            if (changes[file].path() != m_anchorPath) continue;
            const qint64 restored = offsetOf(m_built.headerRow(file)) + m_anchorDelta;
            if (done || restored + viewport()->height() <= contentHeight()) {
                verticalScrollBar()->setValue(int(restored));
                m_anchorPath.clear();
            }
            break;
        }
    }
    if (done) m_anchorPath.clear();
}

int DiffArea::heightOfRow(int row) const {
    return estimateHeight(m_built.row(row), m_codeLine);
}

// Guesses a row's height without laying out its text, which keeps it cheap enough for long lists.
// Wrapped or side-by-side lines and notes are corrected later by measureVisibleRows(); the other
// rows keep what is returned here.
int DiffArea::estimateHeight(const Row& row, int codeLine) const {
    switch (row.kind) {
    case RowKind::errorText:
        return 44;
    case RowKind::fileHeader:
        return fileHeaderHeight;
    case RowKind::notice:
        if (m_built.entry(row.file).body.kind == DiffBody::Kind::largeDiff)
            return QFontMetrics(Font::style(TextStyle::callout)).height() + 28;
        return QFontMetrics(Font::style(TextStyle::caption)).height() + 12;
    case RowKind::placeholder:
    case RowKind::emptyPart:
        return QFontMetrics(Font::style(TextStyle::callout)).height() + 28;
    case RowKind::conflictPlaceholder:
        // The 24 and the 10 are the height and bottom margin of the button that targetRect()
        // places in this row, and the 8 keeps it clear of the text above. The two places have to
        // change together.
        return QFontMetrics(Font::style(TextStyle::callout)).height() + 28 + 8 + 24 + 10;
    case RowKind::partLabel:
        return QFontMetrics(Font::style(TextStyle::caption)).height() + 14;
    case RowKind::hunkHeader:
        return 28;
    case RowKind::emptyState:
        return 360;
    case RowKind::bottomPadding:
        return bottomPadding;
    case RowKind::imageDiff:
        return imageRowHeight(row.file);
    case RowKind::notes:
    case RowKind::orphanNotes:
        return estimateNoteHeight(row);
    case RowKind::conflict:
        return conflictRowHeight(row);
    case RowKind::line:
    case RowKind::splitLine:
        break;
    }
    // In the unified layout without wrapping, each line is one text line high. The 2 leaves a
    // pixel above the text and one below; measuredHeight() adds the same amount, so a correct
    // guess needs no change of height later.
    if (!(m_wrapLines || m_builtSplit)) return codeLine + 2;
    // Monospaced text: the character count is a close guess of the wrapped lines.
    const double perLine = std::max(1.0, textWidth() / Font::codeCharacterWidth());
    // At 100 characters to a line, a text of 250 gives 2.5, rounded up to 3 lines. An empty line
    // counts as one and so does a side without a line. A side-by-side row takes the larger count
    // of its two sides.
    auto linesOf = [&](const DiffLine* line) {
        return line ? std::max(1, int(std::ceil(line->text.size() / perLine))) : 1;
    };
    const int count = row.kind == RowKind::line ? linesOf(m_built.sideLine(row, false))
                                                : std::max(linesOf(m_built.sideLine(row, false)),
                                                           linesOf(m_built.sideLine(row, true)));
    return count * codeLine + 2;
}

// Sets the wheel step to three code lines and the horizontal range to what does not fit: a canvas
// of 1500 in a viewport of 1200 can scroll by 300, and a narrower canvas by nothing. It asks
// m_built for the width directly, because canvasWidth() would finish a stepwise build right here.
void DiffArea::updateScrollBars() {
    setScrollStep(QFontMetrics(Font::code()).lineSpacing() * 3);
    const int width = viewport()->width();
    horizontalScrollBar()->setRange(0, std::max(0, m_built.canvasWidth() - width));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(int(Font::codeCharacterWidth() * 4));
}

// Finishes the build first, since the widest line may be among the rows that are still to come.
int DiffArea::canvasWidth() const {
    finishRows();
    return m_built.canvasWidth();
}

// Replaces estimated heights by measured ones for the rows in the viewport. Only notes and wrapped
// or side-by-side lines can differ from their estimate, so a plain unified diff without notes
// returns at once. The loop asks for each row's offset afresh: when a row grows, those below move
// down, and the ones pushed out of view are left for later.
void DiffArea::measureVisibleRows() {
    if ((!(m_wrapLines || m_builtSplit) && m_built.noteRows().isEmpty()) || m_built.empty()) return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    bool changed = false;
    // Only rows laid out by the build so far have their place.
    const int laidOut = std::min(laidOutRows(), int(m_measured.size()));
    for (int row = nearestRowAt(top); row >= 0 && row < laidOut && offsetOf(row) < bottom; ++row) {
        const RowKind kind = m_built.row(row).kind;
        if (m_measured[size_t(row)] ||
            !(isNoteRow(kind) || (isLineRow(kind) && (m_wrapLines || m_builtSplit))))
            continue;
        m_measured[size_t(row)] = true;
        const int height = measuredHeight(row);
        if (height == rowHeightOf(row)) continue;
        setRowHeight(row, height);
        changed = true;
    }
    if (!changed) return;
    // Rows above the first visible one kept their heights, so the value still shows that row.
    const QSignalBlocker block(verticalScrollBar());
    updateScrollBars();
    verticalScrollBar()->setValue(top);
}

// At most one pass waits in the queue, however often this is called before it runs.
void DiffArea::scheduleLayoutAhead() {
    if (m_aheadQueued) return;
    m_aheadQueued = true;
    QMetaObject::invokeMethod(this, &DiffArea::layoutAhead, Qt::QueuedConnection);
}

// Fills the line cache for the page below the viewport and then, if time is left, for the page
// above, so that scrolling there finds the text laid out already. With the bar at 1000 and a page
// of 600 it covers 1600 to 2200 first, then 400 to 1000. Row heights are left alone.
void DiffArea::layoutAhead() {
    m_aheadQueued = false;
    if (m_dirty || m_built.empty() || !isVisible()) return;
    QElapsedTimer clock;
    clock.start();
    const int laidOut = std::min(laidOutRows(), int(m_built.size()));
    // False once the pass has spent its time.
    auto layOut = [&](int from, int to) {
        for (int row = nearestRowAt(from); row >= 0 && row < laidOut && offsetOf(row) < to; ++row) {
            const Row& shape = m_built.row(row);
            if (!isLineRow(shape.kind)) continue;
            for (const bool right : {false, true}) {
                if ((right && shape.kind == RowKind::line) || !m_built.sideLine(shape, right)) continue;
                layout(row, right);
            }
            // The clock is read after each line row, not before, so a pass gets at least one row
            // done even when that row alone takes longer than the budget.
            if (clock.elapsed() >= aheadBudgetMs) return false;
        }
        return true;
    };
    const int top = verticalScrollBar()->value();
    const int page = viewport()->height();
    if (layOut(top + page, top + 2 * page)) layOut(top - page, top);
}

// Counts the lines the text really wraps into. A side-by-side row is as high as its taller side:
// with 2 lines on the left, 5 on the right and a spacing of 16, it takes 5 * 16 + 2 = 82 pixels.
// The layouts made for counting stay in the cache.
int DiffArea::measuredHeight(int row) {
    const Row& shape = m_built.row(row);
    if (isNoteRow(shape.kind)) return noteRowHeight(row);
    const int codeLine = QFontMetrics(Font::code()).lineSpacing();
    int count = 1;
    if (shape.kind == RowKind::line)
        count = layout(row, false).lineCount();
    else
        for (const bool right : {false, true})
            if (m_built.sideLine(shape, right)) count = std::max(count, layout(row, right).lineCount());
    return count * codeLine + 2;
}

// Drops what depends on the width but keeps the styled text, so a resize wraps lines again without
// styling them again. The width of -1 matches no real one; 0 is taken, as it stands for text that
// does not wrap.
void DiffArea::forgetLayouts() {
    for (auto& [key, cache] : m_lines) {
        cache.layout.reset();
        cache.width = -1;
    }
}

void DiffArea::forgetFarLines() const {
    // A long scroll leaves many lines behind; those nearest the viewport stay.
    const qint64 near = cacheKey(std::max(0, firstVisibleRow()), false);
    std::vector<std::pair<qint64, qint64>> byDistance; // distance from the viewport, and key
    byDistance.reserve(m_lines.size());
    for (const auto& [key, cache] : m_lines)
        byDistance.emplace_back(std::abs(key - near), key);
    const size_t count = std::min(linesLetGo, byDistance.size());
    // Brings the greatest distances to the front in no particular order, which costs less than
    // sorting them all. With row 1000 at the top edge, its key is 2000, so the left side of row 10
    // with key 20 is 1980 away and goes before row 900 with 200.
    std::nth_element(byDistance.begin(), byDistance.begin() + qsizetype(count), byDistance.end(),
                     std::greater<>());
    for (size_t i = 0; i < count; ++i)
        m_lines.erase(byDistance[i].second);
}

// The layouts go together with the styled text, because the colours and search highlights are set
// as formats in them.
void DiffArea::forgetStyles() {
    m_lines.clear();
}

// --- what rows show ---

bool DiffArea::isSelected(const Row& row, int line) const {
    // The selection is kept by path and part, so the same hunk and line numbers in a file's staged
    // and unstaged parts do not mix. A part without an entry has nothing selected.
    const auto entry = ReviewState::of(*m_model).selection().constFind(
        PartKey{m_built.change(row).path(), m_built.section(row).part});
    return entry != ReviewState::of(*m_model).selection().cend() && entry->contains(LineRef{row.hunk, line});
}

QSet<LineRef> DiffArea::partSelection(const Row& row) const {
    return ReviewState::of(*m_model).selection().value(
        PartKey{m_built.change(row).path(), m_built.section(row).part});
}

QSet<LineRef> DiffArea::hunkSelection(const Row& row) const {
    return PatchBuilder::chosenInHunk(row.hunk, partSelection(row));
}

// The focused hunk and a hunk with selected lines show their actions wherever the pointer is. The
// fade on hover is kept apart from this, in m_headerOpacity.
bool DiffArea::hunkActionsShown(const Row& row) const {
    const std::optional<HunkStop>& focused = ReviewState::of(*m_model).focusedHunk();
    if (focused && *focused == HunkStop{m_built.change(row).path(), m_built.section(row).part, row.hunk})
        return true;
    return !hunkSelection(row).isEmpty();
}

// One pixel is set aside between the halves: a viewport of 1001 gives halves of 500, with the
// right one starting at 501. hitTest() matches this by counting only an x above halfWidth() as the
// right side.
int DiffArea::halfWidth() const {
    return (viewport()->width() - 1) / 2;
}

// A unified row has both gutters before its text, a side-by-side row one gutter in each half.
// Horizontal scrolling is not included; callers add their own shift in the unified layout.
int DiffArea::textX(bool right) const {
    if (!m_builtSplit) return 2 * gutterWidth + LineText::markerWidth;
    return (right ? halfWidth() + 1 : 0) + gutterWidth + LineText::markerWidth;
}

// Gives the width at which text wraps. The lower bound of 40 keeps it positive in a very narrow
// window, where gutter and marker alone could use up the half.
int DiffArea::textWidth() const {
    // Room is kept after the text for the no-newline mark.
    const int room = 24;
    if (m_builtSplit) return std::max(40, halfWidth() - gutterWidth - LineText::markerWidth - room);
    return std::max(40, viewport()->width() - textX(false) - room);
}

// Returns the styled text of one side of a row, building it at the first request. That side must
// have a line, as it is dereferenced without a check. Room is made before the new entry goes in,
// so the new one cannot be among those erased. A reference held from an earlier call may end when
// another line is asked for.
DiffArea::LineCache& DiffArea::lineCache(int row, bool right) const {
    auto found = m_lines.find(cacheKey(row, right));
    if (found != m_lines.end()) return found->second;
    if (m_lines.size() >= lineCacheLimit) forgetFarLines();
    const Row& shape = m_built.row(row);
    const DiffLine& line = *m_built.sideLine(shape, right);
    LineCache cache;
    cache.styled = LineText::buildRuns(
        line, m_built.counterpart(shape, right), m_built.language(shape.file),
        ReviewState::of(*m_model).lineSyntax(m_built.change(shape).path(), m_built.section(shape).part, line),
        m_query);
    return m_lines.emplace(cacheKey(row, right), std::move(cache)).first->second;
}

// Returns the laid-out text of one side, made anew only when the wrap width has changed. Text that
// does not wrap is filed under width 0, so a resize leaves it valid. Lines are placed at a fixed
// code spacing and not by their own heights; measuredHeight() and textPoint() both count on that
// spacing.
QTextLayout& DiffArea::layout(int row, bool right) const {
    LineCache& cache = lineCache(row, right);
    const bool wraps = m_wrapLines || m_builtSplit;
    const int width = wraps ? textWidth() : 0;
    if (cache.layout && cache.width == width) return *cache.layout;
    auto layout = std::make_unique<QTextLayout>(cache.styled.text, Font::code());
    QTextOption option;
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(cache.styled.runs.size());
    for (const StyledRun& run : cache.styled.runs) {
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        if (run.foreground) range.format.setForeground(Tokens::color(*run.foreground, this));
        if (run.background) range.format.setBackground(Tokens::color(*run.background, this));
        formats.append(range);
    }
    layout->setFormats(formats);
    // Keeps the shaped text after endLayout(), so that drawing the same line again need not shape
    // it again.
    layout->setCacheEnabled(true);
    const int lineSpacing = QFontMetrics(Font::code()).lineSpacing();
    layout->beginLayout();
    for (int y = 0;; y += lineSpacing) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid()) break;
        if (wraps) textLine.setLineWidth(width);
        textLine.setPosition(QPointF(0, y));
    }
    layout->endLayout();
    cache.layout = std::move(layout);
    cache.width = width;
    return *cache.layout;
}

int DiffArea::firstVisibleRow() const {
    return nearestRowAt(verticalScrollBar()->value());
}

int DiffArea::headerRowOf(int file) const {
    return m_built.headerRow(file);
}

// Names the file whose header has scrolled off above the top edge while its rows are still there,
// or -1. With the header at offset 900, a bar at 900 gives -1 and a bar at 901 gives the file.
int DiffArea::pinnedFile() const {
    const int first = firstVisibleRow();
    if (first < 0) return -1;
    const Row& row = m_built.row(first);
    if (row.file < 0) return -1;
    // A header that is itself at the top edge needs no pinned copy.
    if (offsetOf(headerRowOf(row.file)) >= verticalScrollBar()->value()) return -1;
    return row.file;
}

QRect DiffArea::rowRect(int row) const {
    // Never builds the rows: the keyboard's and screen readers' questions come here too, and the
    // rows must not change under them.
    if (row < 0 || row >= laidOutRows()) return {};
    // Measuring first settles the heights of the rows in view, so the rectangle handed out does
    // not shift as soon as they are measured.
    const_cast<DiffArea*>(this)->measureVisibleRows();
    return PaintedListView::rowRect(row);
}

// --- events ---

void DiffArea::resizeEvent(QResizeEvent* event) {
    PaintedListView::resizeEvent(event);
    // Passing the width at which the layout switches calls for other rows, not just other heights,
    // so nothing here is estimated again for rows that are about to go.
    if (!m_dirty && m_builtSplit != split()) {
        scheduleRebuild();
        return;
    }
    // Unwrapped unified lines keep their height at any width; wrapped or split text, notes,
    // pictures and conflicts do not. When nothing of the latter kind is there, the new width is
    // noted as handled, which sends the code below straight to the scroll bars.
    const bool widthMatters =
        m_wrapLines || m_builtSplit || !m_built.noteRows().isEmpty() || !m_imageDiffs.isEmpty() ||
        std::any_of(m_built.files().cbegin(), m_built.files().cend(),
                    [](const DiffRows::FileEntry& entry) { return entry.conflict != nullptr; });
    if (viewport()->width() != m_lastWidth && !m_built.empty() && !widthMatters)
        m_lastWidth = viewport()->width();
    if (viewport()->width() != m_lastWidth && !m_built.empty()) {
        // New widths wrap lines anew: estimate every row again, keeping the first visible one.
        const int first = firstVisibleRow();
        const int within = verticalScrollBar()->value() - offsetOf(first);
        m_lastWidth = viewport()->width();
        forgetLayouts();
        m_codeLine = QFontMetrics(Font::code()).lineSpacing();
        rowsChanged();
        m_measured.assign(m_built.size(), false);
        updateScrollBars();
        // Keeps the distance scrolled into the first row, but not beyond its new height: 50 pixels
        // into a row that goes from 82 to 34 become 34, so the view does not jump past the row
        // that follows.
        verticalScrollBar()->setValue(offsetOf(first) + std::min(within, rowHeightOf(first)));
    } else {
        updateScrollBars();
    }
}

// Makes the file at the top edge the focused one. While the scroller is running, the files passed
// on the way are ignored. A focused hunk of another file is cleared, so that file and hunk never
// name different paths after this.
void DiffArea::followReadingPosition() {
    if (m_scroller->isRunning() || m_built.empty()) return;
    const int first = firstVisibleRow();
    if (first < 0) return;
    const int file = m_built.row(first).file;
    if (file < 0 || file >= ChangesState::of(*m_model).changes().size()) return;
    const QString path = ChangesState::of(*m_model).changes()[file].path();
    if (ReviewState::of(*m_model).focusedFile() == path) return;
    ReviewState::of(*m_model).setFocusedFile(path);
    if (ReviewState::of(*m_model).focusedHunk() && ReviewState::of(*m_model).focusedHunk()->path != path)
        ReviewState::of(*m_model).setFocusedHunk(std::nullopt);
}

// layout() turns colour tokens into fixed colours when it builds the formats, so text already laid
// out would keep the old palette unless the cache is emptied.
void DiffArea::changeEvent(QEvent* event) {
    PaintedListView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        forgetStyles();
        viewport()->update();
    }
}

// Finds what lies under a viewport point. Headers are asked before the rows, and the small targets
// before the text, so the first match wins and text is what remains. A point on a row without a
// target still returns its number, which hovering needs.
DiffArea::Hit DiffArea::hitTest(const QPoint& point) const {
    ensureRows();
    if (m_built.empty() || !viewport()->rect().contains(point)) return {};
    if (const std::optional<Hit> header = headerHit(point)) return *header;
    const int row = rowAt(point);
    if (row < 0) return {};
    if (m_built.row(row).kind == RowKind::conflict) return conflictHit(row, point);
    for (const Target target : {Target::noteButton, Target::oldGutter, Target::newGutter, Target::hunkAction,
                                Target::hunkMenu, Target::unfold, Target::askAgent, Target::readBranch})
        for (const bool right : {false, true}) {
            const QRect rect = targetRect(row, target, right);
            if (rect.contains(point)) return {target, row, right};
        }
    const Row& shape = m_built.row(row);
    if (isLineRow(shape.kind)) {
        const bool right = m_builtSplit && point.x() > halfWidth();
        if (m_built.sideLine(shape, right)) return {Target::text, row, right};
    }
    return {Target::none, row, false};
}

// Gives a target's rectangle in the viewport, or an empty one when the row does not have it; an
// empty rectangle contains no point, so hitTest() can try them all. The base class is asked for
// the row's rectangle, because this class's rowRect() measures rows and could move them during the
// lookup.
QRect DiffArea::targetRect(int row, Target target, bool right) const {
    ensureRows();
    if (row < 0 || row >= int(m_built.size())) return {};
    const Row& shape = m_built.row(row);
    const QRect rect = PaintedListView::rowRect(row);
    const int shift = m_builtSplit ? 0 : -horizontalScrollBar()->value();
    switch (target) {
    case Target::oldGutter:
    case Target::newGutter:
    case Target::noteButton: {
        if (!isLineRow(shape.kind) || (shape.kind == RowKind::line && right) ||
            !m_built.sideLine(shape, right))
            return {};
        int x = 0;
        if (shape.kind == RowKind::splitLine) {
            // Each half of a side-by-side row has a single gutter: the left half answers only for
            // the old side and the right half only for the new one. The note button can be on
            // either.
            if ((target == Target::newGutter) != right && target != Target::noteButton) return {};
            x = right ? halfWidth() + 1 : 0;
        } else {
            x = shift + (target == Target::newGutter ? gutterWidth : 0);
        }
        if (target != Target::noteButton) return QRect(x, rect.y(), gutterWidth, rect.height());
        // The button is a square of 15 pixels, centred in the marker column and on the first text
        // line, so in a wrapped row it stays at the top.
        const int marker = textX(right) - LineText::markerWidth + (shape.kind == RowKind::line ? shift : 0);
        const int lineHeight = QFontMetrics(Font::code()).lineSpacing() + 2;
        return QRect(marker + (LineText::markerWidth - 15) / 2, rect.y() + (lineHeight - 15) / 2, 15, 15);
    }
    case Target::hunkAction:
    case Target::hunkMenu: {
        if (shape.kind != RowKind::hunkHeader || right) return {};
        const DiffPart part = m_built.section(shape).part;
        if (part == DiffPart::review) return {};
        const int menuWidth = part == DiffPart::unstaged ? 22 : 0;
        // Laid out from the right edge with a margin of 14. In a row 800 wide, where right() is
        // 799, the menu covers 764 to 785 and the action ends 10 pixels before it. Parts other
        // than the unstaged one have no menu, and the action takes the margin itself.
        const QRect menu(rect.right() - 14 - menuWidth + 1, rect.y() + (rect.height() - 20) / 2, menuWidth,
                         20);
        if (target == Target::hunkMenu) return menuWidth ? menu : QRect();
        const int textWidth =
            QFontMetrics(Font::style(TextStyle::caption)).horizontalAdvance(hunkActionText(shape)) + 12;
        const int actionRight = menuWidth ? menu.left() - 10 : rect.right() - 14 + 1;
        return QRect(actionRight - textWidth, menu.y(), textWidth, 20);
    }
    case Target::unfold:
        return shape.kind == RowKind::notice && !right ? rect : QRect();
    case Target::askAgent: {
        if (shape.kind != RowKind::conflictPlaceholder || right) return {};
        const QString text = QStringLiteral("Ask Agent to Resolve");
        const int width = QFontMetrics(Font::style(TextStyle::callout)).horizontalAdvance(text) + 20;
        return QRect(14, rect.bottom() - 10 - 24 + 1, width, 24);
    }
    case Target::readBranch: {
        if (shape.kind != RowKind::emptyState || right ||
            ReviewState::of(*m_model).scope() != DiffScope::uncommitted)
            return {};
        return emptyStateParts(rect).link;
    }
    case Target::headerFold:
    case Target::headerStage:
    case Target::headerUnstage:
    case Target::headerBlame:
    case Target::headerHistory:
    case Target::headerEditor:
    case Target::headerViewed:
        return headerTargetRect(row, target);
    case Target::none:
    case Target::text:
    case Target::conflictControl:
        break;
    }
    return {};
}

// Places the mark 4 pixels after the end of the last wrapped line, centred on that line, in
// viewport coordinates. The 1 added to the top is the pixel of space above the row's text. The
// side must have a line, since layout() needs one.
QRectF DiffArea::noNewlineMark(int row, bool right) const {
    const QTextLayout& text = layout(row, right);
    if (text.lineCount() == 0) return {};
    const QTextLine last = text.lineAt(text.lineCount() - 1);
    const int shift = m_built.row(row).kind == RowKind::line ? -horizontalScrollBar()->value() : 0;
    const int size = QFontMetrics(Font::style(TextStyle::caption2)).height();
    const int lineHeight = QFontMetrics(Font::code()).lineSpacing();
    const qreal top = offsetOf(row) - verticalScrollBar()->value() + 1 + last.y();
    return QRectF(textX(right) + shift + last.naturalTextWidth() + 4, top + (lineHeight - size) / 2.0, size,
                  size);
}

// Goes by the same selection that act() hands over for this button, so the wording changes as soon
// as a line of the hunk is selected.
QString DiffArea::hunkActionText(const Row& row) const {
    const bool some = !hunkSelection(row).isEmpty();
    if (m_built.section(row).part == DiffPart::staged)
        return some ? QStringLiteral("Unstage lines") : QStringLiteral("Unstage hunk");
    return some ? QStringLiteral("Stage lines") : QStringLiteral("Stage hunk");
}

// Sets the hovered row, with -1 for none. A header gets an entry with opacity 0 for
// animateHeaders() to raise, while the one left behind keeps its entry and fades out. Restarting
// the clock keeps the time spent idle out of the first step.
void DiffArea::hoverRow(int row, bool right) {
    ensureRows();
    const int previous = m_hovered.row;
    m_hovered = {Target::none, row, right};
    if (row >= 0 && row < int(m_built.size()) &&
        (m_built.row(row).kind == RowKind::hunkHeader || m_built.row(row).kind == RowKind::fileHeader) &&
        !m_headerOpacity.contains(row))
        m_headerOpacity.insert(row, 0);
    if (previous != row || !m_fade.isActive()) {
        m_fade.start();
        m_fadeClock.start();
    }
    viewport()->update();
}

// Moves each header's opacity towards 1 for the hovered row and 0 for the others. A tick 30 ms
// after the last one moves it by 30 / 120 = 0.25, capped at the target. Entries that have reached
// 0 are removed, and the timer stops once nothing moves any more.
void DiffArea::animateHeaders() {
    // By the time that passed, so a slow paint does not stretch the fade.
    const qreal step = std::max<qreal>(m_fadeClock.restart(), 1) / fadeMs;
    bool moving = false;
    for (auto it = m_headerOpacity.begin(); it != m_headerOpacity.end();) {
        const qreal target = it.key() == m_hovered.row ? 1 : 0;
        qreal& value = it.value();
        value = target > value ? std::min(target, value + step) : std::max(target, value - step);
        moving = moving || value != target;
        if (value == 0 && target == 0)
            it = m_headerOpacity.erase(it);
        else
            ++it;
    }
    if (!moving) m_fade.stop();
    viewport()->update();
}

void DiffArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // During a drag only the end of the selection follows the pointer, and hover stays as it was.
    // A point on a row without lines gives row -1, which leaves the last good end in place.
    if (m_selecting) {
        const TextPoint at = textPoint(point);
        if (at.row >= 0 && at != m_selectionEnd) {
            m_selectionEnd = at;
            viewport()->update();
        }
        return;
    }
    const Hit hit = hitTest(point);
    if (hit.row != m_hovered.row || hit.right != m_hovered.right) hoverRow(hit.row, hit.right);
    // Set after hoverRow(), which resets the target along with the row.
    m_hovered.target = hit.target;
    m_hovered.control = hit.control;
    const bool clickable = hit.target != Target::none && hit.target != Target::text;
    viewport()->setCursor(clickable                    ? Qt::PointingHandCursor
                          : hit.target == Target::text ? Qt::IBeamCursor
                                                       : Qt::ArrowCursor);
}

void DiffArea::leaveEvent(QEvent* event) {
    PaintedListView::leaveEvent(event);
    // A drag may leave the viewport and come back, so hovering is left alone until the button is
    // released.
    if (!m_selecting) hoverRow(-1);
}

// A press on a control acts at once. One on text or an empty spot starts a selection whose start
// and end are equal, which selectedText() treats as nothing selected until the pointer moves.
// Selecting a header's path and selecting text exclude each other, so each clears the other.
void DiffArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        PaintedListView::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const Hit hit = hitTest(point);
    if (hit.target == Target::none && selectHeaderPath(point)) {
        m_selectionStart = m_selectionEnd = {};
        return;
    }
    if (hit.target == Target::text || hit.target == Target::none) {
        if (!std::exchange(m_selectedPath, {}).isEmpty()) viewport()->update();
        // Read while m_selecting is still false, so the side comes from the pointer. Once it is
        // true, textPoint() stays on m_selectionRight, and a drag across the middle goes on
        // selecting in the half where it began.
        const TextPoint at = textPoint(point);
        m_selectionStart = m_selectionEnd = at;
        m_selectionRight = hit.right;
        m_selecting = at.row >= 0;
        viewport()->update();
        return;
    }
    act(hit, event->modifiers(), event->globalPosition().toPoint());
}

void DiffArea::mouseReleaseEvent(QMouseEvent* event) {
    m_selecting = false;
    event->accept();
}

void DiffArea::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected, the focused file header's path is what there is to copy.
        if (selectedText().isEmpty() && !focusedHeaderPath().isEmpty())
            QGuiApplication::clipboard()->setText(focusedHeaderPath());
        else
            copySelection();
        return;
    }
    // On macOS the arrow keys carry the keypad modifier, which would make the comparisons with
    // NoModifier below fail.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        moveCurrentRow(event->key() == Qt::Key_Up ? -1 : 1, modifiers == Qt::ShiftModifier);
        return;
    }
    // A row that is a button (a notice, the conflict placeholder, a file header's fold) answers
    // Return and Space as a click.
    const bool press =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Repeats are left out, as holding the key down would otherwise set the row off again and
    // again.
    if (press && modifiers == Qt::NoModifier && !event->isAutoRepeat() &&
        actsAsButton(painted().focusRow())) {
        activateRow(painted().focusRow());
        return;
    }
    // Home and End (with or without Ctrl) go to the diff's start and end; the scroll area alone
    // leaves them unanswered.
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
        // Rows measured at the end may have grown the list: stay at its end.
        if (event->key() == Qt::Key_End) {
            measureVisibleRows();
            bar->setValue(bar->maximum());
        }
        return;
    }
    PaintedListView::keyPressEvent(event);
}

// Answers tooltip requests through the same hit test as the mouse, so a tip belongs to what a
// click there would reach. The gutter tip appears under the conditions act() sets for selecting a
// line. Without a text, a tip still showing from another place is hidden.
bool DiffArea::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return PaintedListView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const Hit hit = hitTest(help->pos());
    QString text;
    switch (hit.target) {
    case Target::oldGutter:
    case Target::newGutter: {
        const Row& row = m_built.row(hit.row);
        const DiffLine* line = m_built.sideLine(row, hit.right);
        if (line && line->kind != DiffLine::Kind::context && m_built.section(row).part != DiffPart::review)
            text = QStringLiteral("Select for staging (Shift-click to extend)");
        break;
    }
    case Target::noteButton:
        text = QStringLiteral("Add a note on this line");
        break;
    case Target::hunkMenu:
        text = QStringLiteral("More hunk actions");
        break;
    case Target::askAgent:
        text = QStringLiteral(
            "Types a request to resolve this conflict into the agent's input. You review it and "
            "press Return.");
        break;
    case Target::conflictControl:
        text = conflictHelp(hit);
        break;
    case Target::text: {
        const Row& row = m_built.row(hit.row);
        const DiffLine* line = m_built.sideLine(row, hit.right);
        if (line && line->noNewlineAtEnd && noNewlineMark(hit.row, hit.right).contains(help->pos()))
            text = QStringLiteral("No newline at end of file");
        break;
    }
    default:
        text = headerHelp(hit);
        break;
    }
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport());
    return true;
}

// --- acting ---

void DiffArea::act(const Hit& hit, Qt::KeyboardModifiers modifiers, const QPoint& global) {
    if (!m_model || hit.row < 0) return;
    // A copy stays usable even if one of the operations below leads to new rows.
    const Row row = m_built.row(hit.row);
    switch (hit.target) {
    case Target::oldGutter:
    case Target::newGutter: {
        const DiffLine* line = m_built.sideLine(row, hit.right);
        const DiffSection& part = m_built.section(row);
        // Context lines have nothing to stage, and the review part offers no staging, so a click
        // there leaves both the selection and the keyboard's row as they were.
        if (!line || line->kind == DiffLine::Kind::context || part.part == DiffPart::review) return;
        // The keyboard goes on from the line clicked; a Shift-click keeps where its range began.
        painted().setFocusRow(hit.row);
        if (!modifiers.testFlag(Qt::ShiftModifier) || m_keyAnchor < 0) m_keyAnchor = hit.row;
        ReviewOperations::of(*m_model).selectLine(LineRef{row.hunk, m_built.sideIndex(row, hit.right)},
                                                  m_built.change(row).path(), part.part,
                                                  modifiers.testFlag(Qt::ShiftModifier), part.diff);
        break;
    }
    case Target::noteButton:
        ReviewOperations::of(*m_model).beginNote(m_built.section(row).diff, row.hunk,
                                                 m_built.sideIndex(row, hit.right));
        break;
    case Target::hunkAction: {
        const DiffSection& part = m_built.section(row);
        const QSet<LineRef> lines = PatchBuilder::hunkActionLines(row.hunk, part.diff, partSelection(row));
        if (part.part == DiffPart::staged)
            ReviewOperations::of(*m_model).unstage(m_built.change(row), lines);
        else if (part.part == DiffPart::unstaged)
            ReviewOperations::of(*m_model).stage(m_built.change(row), lines);
        break;
    }
    case Target::hunkMenu:
        showHunkMenu(hit.row, global);
        break;
    case Target::unfold:
        // A notice that cannot be unfolded has an empty key, which expand() ignores.
        expand(m_built.entry(row.file).body.unfolds);
        break;
    case Target::askAgent:
        ReviewOperations::of(*m_model).sendRequest(
            AgentRequest::conflict(m_built.change(row).path(), WorktreeState::of(*m_model).selectedPath(),
                                   BranchState::of(*m_model).branch()));
        break;
    case Target::readBranch:
        ReviewOperations::of(*m_model).setScope(DiffScope::branch);
        break;
    case Target::headerFold:
    case Target::headerStage:
    case Target::headerUnstage:
    case Target::headerBlame:
    case Target::headerHistory:
    case Target::headerEditor:
    case Target::headerViewed:
        actOnHeader(hit);
        break;
    case Target::conflictControl:
        actOnConflict(hit, global);
        break;
    case Target::none:
    case Target::text:
        break;
    }
}

// Opens the menu for a hunk of the unstaged part. popup() returns at once and an action may run
// much later, when the rows have changed, so the actions capture copies of the file, the hunk's
// index and the lines, and check the model pointer before using it. Discarding applies to the
// selection as it was when the menu opened.
void DiffArea::showHunkMenu(int rowIndex, const QPoint& global) {
    const Row row = m_built.row(rowIndex);
    const FileChanges file = m_built.change(row);
    const DiffSection& part = m_built.section(row);
    const QSet<LineRef> selected = hunkSelection(row);
    const QSet<LineRef> lines = PatchBuilder::hunkActionLines(row.hunk, part.diff, partSelection(row));
    const int index = row.hunk;
    RepositoryPointer model = m_model;

    auto* menu = new QMenu(this);
    // Nothing waits for the menu or keeps a pointer to it after this method, so it has to delete
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    menu->setAccessibleName(QStringLiteral("More hunk actions"));
    if (!file.isUntracked && part.diff.status != FileDiff::Status::added) {
        QAction* edit = menu->addAction(QStringLiteral("Edit and Stage Hunk…"), this, [model, file, index] {
            if (model) ReviewOperations::of(*model).editHunk(file, index);
        });
        edit->setToolTip(QStringLiteral("Stage your own version of these lines; the file keeps what it has"));
    }
    QAction* discard = menu->addAction(selected.isEmpty() ? QStringLiteral("Discard Hunk")
                                                          : QStringLiteral("Discard Selected Lines"),
                                       this, [model, file, lines] {
                                           if (model) ReviewOperations::of(*model).discard(file, lines);
                                       });
    // In an untracked file the hunk can be discarded as a whole, but not a selection of its lines.
    discard->setEnabled(!(file.isUntracked && !selected.isEmpty()));
    menu->popup(global);
}

// Turns a viewport point into a row and a character position, with row -1 where there are no
// lines. A row that has no line on the side in question gives position 0, so a drag can pass over
// gaps in a side-by-side diff.
DiffArea::TextPoint DiffArea::textPoint(const QPoint& point) const {
    ensureRows();
    if (m_built.empty()) return {};
    const int row = nearestRowAt(verticalScrollBar()->value() + point.y());
    if (row < 0 || !isLineRow(m_built.row(row).kind)) return {};
    const bool right = m_selecting ? m_selectionRight : m_builtSplit && point.x() > halfWidth();
    if (!m_built.sideLine(m_built.row(row), right)) return {row, 0};
    const QTextLayout& text = layout(row, right);
    const int shift = m_builtSplit ? 0 : -horizontalScrollBar()->value();
    const QPointF local(point.x() - textX(right) - shift,
                        point.y() - (offsetOf(row) - verticalScrollBar()->value()) - 1);
    int position = 0;
    if (local.y() >= 0 || text.lineCount() > 0) {
        const int lineIndex = std::clamp(int(local.y() / QFontMetrics(Font::code()).lineSpacing()), 0,
                                         std::max(0, text.lineCount() - 1));
        if (text.lineCount() > 0) position = text.lineAt(lineIndex).xToCursor(std::max<qreal>(0, local.x()));
    }
    return {row, position};
}

// Returns the selected text, or the selected header path when no text is. The ends are put in
// order first, so dragging upwards works as well. From row 5, position 3, to row 7, position 4, it
// takes row 5 from position 3 on, all of row 6 and the first 4 characters of row 7. Rows without a
// line on the selected side are left out and add no blank line.
QString DiffArea::selectedText() const {
    if (m_selectionStart.row < 0 || m_selectionEnd.row < 0 || m_selectionStart == m_selectionEnd)
        return m_selectedPath;
    const auto [from, to] =
        std::minmax(m_selectionStart, m_selectionEnd, [](const TextPoint& a, const TextPoint& b) {
            return std::tie(a.row, a.position) < std::tie(b.row, b.position);
        });
    QStringList parts;
    for (int row = from.row; row <= to.row; ++row) {
        const Row& shape = m_built.row(row);
        if (!isLineRow(shape.kind) || !m_built.sideLine(shape, m_selectionRight)) continue;
        const QString text = LineText::displayText(m_built.sideLine(shape, m_selectionRight)->text);
        const int start = row == from.row ? from.position : 0;
        const int end = row == to.row ? to.position : int(text.size());
        parts.append(text.mid(start, std::max(0, end - start)));
    }
    return parts.join(QLatin1Char('\n'));
}

// With nothing selected the clipboard keeps what it had.
void DiffArea::copySelection() const {
    const QString text = selectedText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

} // namespace corvask
