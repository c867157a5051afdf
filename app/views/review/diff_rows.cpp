/*
 * Turns the repository's changed files into one flat list of rows, in steps if the diff is large.
 * start() drops the old rows and sets up a build; build() is then called until it returns true,
 * and m_build keeps the place where it stopped. Each file gets a header and the body DiffBody
 * chooses; files shown as lines go on to part labels, hunk headers and line rows. Rows hold
 * indices rather than text, and the accessors at the end look these up in the model's changes and
 * in m_files, so both must still be those the rows were built from.
 */
#include "app/views/review/diff_rows.h"

#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/font.h"
#include "kit/git/display_columns.h"
#include "kit/git/inline_change.h"
#include "kit/syntax/syntax_language.h"

#include <QThreadPool>

#include <cmath>

namespace corvask {

namespace {

// A diff with more lines is built in steps between events, so the window keeps answering.
constexpr int stepLines = 50'000;
// Lines made into side-by-side rows at a time while a hunk is built.
constexpr int splitRowsPerRead = 256;
// Lines paired at a time before a hunk's rows are made, and how many of them cost about as much as a row.
constexpr int linesPairedPerRead = 8192;
// A full slice is thus charged as 8192 / 32 = 256 rows, enough for StepBudget to read the clock
// after each slice.
constexpr int linesPairedPerRow = 32;
constexpr int stepBudgetMs = 12;
// A file's header and body cost about as much as this many lines.
constexpr int linesPerFile = 20;

// Packs the three indices into one number: the file from bit 32 up, the section in bits 24 to 31,
// the hunk below. File 2, section 1, hunk 3 gives 8606711811. Keys stay distinct while sections
// are below 256 and hunks below 16777216.
qint64 hunkKey(int file, int section, int hunk) {
    return (qint64(file) << 32) | (qint64(section) << 24) | qint64(hunk);
}

// start() totals this over the files and build() advances linesBefore by it, so both must use the
// same measure for progress to end at 1.
qint64 changedLines(const FileChanges& change) {
    return (change.staged ? change.staged->lineCount() : 0) +
           (change.unstaged ? change.unstaged->lineCount() : 0);
}

} // namespace

DiffRows::DiffRows() = default;

DiffRows::~DiffRows() = default;

// Charges the given rows and tells whether the step should stop, by the line limit or by time. An
// unlimited budget never stops, so one call to build() then finishes the work.
bool DiffRows::StepBudget::spent(int rows) {
    if (!limited) return false;
    lines += rows;
    if (lines >= lineLimit) return true;
    // The clock is read about every 64 rows.
    calls += rows;
    if (calls < 64) return false;
    calls = 0;
    return clock.elapsed() >= stepBudgetMs;
}

void DiffRows::clear() {
    m_build.reset();
    m_rows.clear();
    m_headerRows.clear();
    m_languages.clear();
    m_pairCache.clear();
    m_canvasWidth = 0;
    m_fileNotes.clear();
    m_noteRows.clear();
    m_notesByPath.clear();
    if (m_files.empty()) return;
    // The side-by-side rows of a huge diff hold a million strings; they are let go on the pool.
    auto released = std::make_shared<std::vector<FileEntry>>(std::move(m_files));
    m_files = {};
    // The closure takes over the only reference, so the entries are destroyed on the pool's thread
    // and not on this one.
    QThreadPool::globalInstance()->start([released = std::move(released)]() mutable { released.reset(); });
}

// Only prepares the build; apart from an error row, rows come from build(). The model's address is
// kept, so the model must outlive its use here. Notes are read first because each file takes its
// own as its header is added.
void DiffRows::start(const RepositoryState& model, Layout layout) {
    clear();
    m_model = &model;
    m_layout = std::move(layout);
    readNotes();
    Build build;
    const QList<FileChanges>& changes = ChangesState::of(model).changes();
    if (OperationStatus::of(model).errorMessage() && changes.isEmpty())
        m_rows.push_back({RowKind::errorText});
    m_files.reserve(size_t(changes.size()));
    for (const FileChanges& change : changes)
        build.lines += changedLines(change);
    // A row per line at most, and a few per file: a huge diff's rows are never moved as they grow.
    m_rows.reserve(size_t(build.lines + qint64(changes.size()) * 4 + 2));
    m_build = std::move(build);
}

// Finished lines count in full and paired ones as 1/32 of a row. For 3200 lines, all paired but
// none made into rows, that is 100 / 3300, about 3%; once all are done it is 3300 / 3300. Without
// a build or without lines it is 1.
double DiffRows::progress() const {
    if (!m_build || m_build->lines == 0) return 1;
    // Pairing a line is part of the work too, at its cost in rows.
    const double done = double(m_build->linesDone) + double(m_build->linesPaired) / linesPairedPerRow;
    return done / (double(m_build->lines) * (1 + 1.0 / linesPairedPerRow));
}

// Files weigh in as well as lines: 100 files add 2000, so 48000 lines are still built at once and
// 48001 need steps.
bool DiffRows::needsSteps() const {
    return m_build && m_model &&
           m_build->lines + qint64(ChangesState::of(*m_model).changes().size()) * linesPerFile > stepLines;
}

// Returns true when the rows are complete or there is nothing to build, and false when the budget
// ran out and it must be called again.
bool DiffRows::build(StepBudget& budget) {
    if (!m_build || !m_model) return true;
    const QList<FileChanges>& changes = ChangesState::of(*m_model).changes();
    while (m_build->file < changes.size()) {
        // m_files gains its entry together with the header. When a build resumes inside a file the
        // sizes no longer match, so the header is not added twice.
        if (m_build->file == int(m_files.size())) appendFileRows(m_build->file);
        if (!appendLineRows(budget)) break;
        m_build->linesBefore += changedLines(changes[m_build->file]);
        // A folded file makes no line rows, yet its lines are in the total. Moving both counters
        // to the end of the file makes progress count them.
        m_build->linesDone = m_build->linesPaired = m_build->linesBefore;
        ++m_build->file;
        m_build->section = m_build->hunk = m_build->line = 0;
        m_build->partStarted = m_build->hunkStarted = false;
        m_build->widest = 0;
        // The place already points to the next file, so a stop here loses nothing.
        budget.lines += linesPerFile - 1;
        if (budget.spent()) break;
    }
    if (m_build->file < changes.size()) return false;
    // Before the first load an empty list does not yet mean that there are no changes.
    if (changes.isEmpty() && ChangesState::of(*m_model).hasLoaded()) m_rows.push_back({RowKind::emptyState});
    if (!changes.isEmpty()) m_rows.push_back({RowKind::bottomPadding});
    m_build.reset();
    // Each file took its notes; a follow changes those.
    m_notesByPath.clear();
    return true;
}

// Adds one entry each to m_headerRows, m_languages and m_files, which keeps all three indexed by
// file. Bodies without lines get their rows here; for sections and canvas only the parts are
// fetched, and appendLineRows() makes the rows.
void DiffRows::appendFileRows(int file) {
    const FileChanges& change = ChangesState::of(*m_model).changes()[file];
    m_headerRows.push_back(int(m_rows.size()));
    m_rows.push_back({RowKind::fileHeader, -1, file});
    beginFileNotes(file);
    m_languages.push_back(SyntaxLanguage::forPath(change.path()));

    DiffBody::Facts facts;
    facts.collapsed = WindowPresentation::of(*m_model)->collapsedFiles().contains(change.path());
    facts.viewed = ReviewState::of(*m_model).isViewed(change);
    facts.generated = ChangesState::of(*m_model).generatedFiles().contains(change.path());
    facts.showsReviewPart = ReviewState::of(*m_model).showsReviewPart();
    facts.wrapLines = m_layout.wrapLines;
    facts.split = m_layout.split;
    facts.collapseLines = m_layout.collapseLines;
    facts.expanded = m_layout.expanded;
    m_files.emplace_back();
    FileEntry& entry = m_files.back();
    entry.body = DiffBody::choose(change, facts);

    switch (entry.body.kind) {
    case DiffBody::Kind::none:
        break;
    case DiffBody::Kind::viewedNotice:
    case DiffBody::Kind::generatedNotice:
    case DiffBody::Kind::largeDiff:
        m_rows.push_back({RowKind::notice, -1, file});
        break;
    case DiffBody::Kind::image:
        m_rows.push_back({RowKind::imageDiff, -1, file});
        break;
    case DiffBody::Kind::conflictView:
        appendConflictRows(file, entry);
        break;
    case DiffBody::Kind::conflictPlaceholder:
        m_rows.push_back({RowKind::conflictPlaceholder, -1, file});
        break;
    case DiffBody::Kind::placeholder:
        m_rows.push_back({RowKind::placeholder, -1, file});
        break;
    case DiffBody::Kind::sections:
    case DiffBody::Kind::canvas:
        entry.sections = ReviewState::of(*m_model).sections(change);
        // One slot per section, so that appendLineRows() can index it by section before any hunk
        // is added.
        if (m_layout.split) entry.splitRows.resize(entry.sections.size());
        break;
    }
}

// Relies on the change having a conflict record, which the conflictView body guarantees. If the
// model holds no text for the path, the rows are made without it. Each row's line field is an
// index into entry.conflict->rows.
void DiffRows::appendConflictRows(int file, FileEntry& entry) {
    const FileChanges& change = ChangesState::of(*m_model).changes()[file];
    const HistoryState& history = HistoryState::of(*m_model);
    const auto text = history.conflictTexts().constFind(change.path());
    entry.conflict = std::make_shared<const ConflictRows>(
        *change.conflict,
        text == history.conflictTexts().cend() ? std::nullopt : std::optional<ConflictText>(*text),
        history.conflictSides());
    for (int index = 0; index < int(entry.conflict->rows.size()); ++index)
        m_rows.push_back({RowKind::conflict, -1, file, -1, index});
}

// Adds the line rows of the file being built, and returns false if the budget ran out first. The
// loops run on the counters in m_build rather than on locals, so the next call enters at the same
// section, hunk and line. partStarted and hunkStarted keep the labels and headers from being added
// again on that call.
bool DiffRows::appendLineRows(StepBudget& budget) {
    Build& build = *m_build;
    const int file = build.file;
    FileEntry& entry = m_files.back();
    if (entry.body.kind != DiffBody::Kind::sections && entry.body.kind != DiffBody::Kind::canvas) return true;
    const bool canvas = entry.body.kind == DiffBody::Kind::canvas;
    const int count = int(entry.sections.size());
    for (; build.section < count; ++build.section, build.hunk = 0, build.partStarted = false) {
        const int s = build.section;
        const DiffSection& part = entry.sections[s];
        if (!build.partStarted) {
            build.partStarted = true;
            if (DiffBody::showsPartLabel(part.part, count))
                m_rows.push_back({RowKind::partLabel, qint8(s), file});
            if (part.diff.hunks.isEmpty()) m_rows.push_back({RowKind::emptyPart, qint8(s), file});
        }
        for (; build.hunk < part.diff.hunks.size(); ++build.hunk, build.line = 0, build.hunkStarted = false) {
            const int h = build.hunk;
            const DiffHunk& hunk = part.diff.hunks[h];
            const bool starts = !build.hunkStarted;
            build.hunkStarted = true;
            if (starts) {
                m_rows.push_back({RowKind::hunkHeader, qint8(s), file, h});
                if (m_layout.split) entry.splitRows[s].append(QList<SplitRow>());
                build.partnerReader.emplace(hunk);
            }
            // The hunk's lines are paired before its rows are made, a slice at a time, so that neither the
            // build nor the first paint of a huge hunk walks it whole.
            while (build.partnerReader) {
                build.linesPaired += build.partnerReader->read(linesPairedPerRead);
                if (build.partnerReader->atEnd()) {
                    std::vector<int>& partners = m_pairCache[hunkKey(file, s, h)];
                    partners = build.partnerReader->take();
                    build.partnerReader.reset();
                    if (m_layout.split) {
                        // The number of side-by-side rows is known once the lines are paired, so
                        // the list need not be moved as it grows.
                        entry.splitRows[s].back().reserve(SplitRow::count(partners));
                        build.splitReader.emplace(hunk, partners);
                    }
                }
                if (budget.spent(linesPairedPerRead / linesPairedPerRow)) return false;
            }
            if (m_layout.split) {
                QList<SplitRow>& rows = entry.splitRows[s].back();
                // In this layout build.line counts side-by-side rows, not lines of the hunk. More
                // rows are read only when those already made are used up; if none are left after
                // that, the hunk is finished.
                for (;; ++build.line) {
                    // The hunk's side-by-side rows are made as the build reaches them.
                    while (build.line == rows.size() && !build.splitReader->atEnd()) {
                        build.linesDone += build.splitReader->read(rows, splitRowsPerRead);
                        if (budget.spent()) return false;
                    }
                    if (build.line == rows.size()) break;
                    if (budget.spent()) return false;
                    appendSplitLine(file, s, h, build.line);
                }
            } else {
                if (starts) build.hold = {};
                const int count = int(hunk.lines.size());
                for (; build.line < count; ++build.line) {
                    // Tested before the line is added: after a stop, build.line still names a line
                    // without a row, so it is neither skipped nor repeated.
                    if (budget.spent()) return false;
                    appendUnifiedLine(file, s, h, build.line, build.hold);
                    ++build.linesDone;
                    // Widths are gathered here as the lines pass, which saves a second walk over
                    // the file. A split layout never gets a canvas body, so the other branch needs
                    // no measure.
                    if (canvas)
                        build.widest =
                            std::max(build.widest, DisplayColumns::width(hunk.lines[build.line].text));
                }
            }
        }
    }
    // Reached only after the last hunk, so a build that stopped on the way does not add it early
    // or twice.
    appendOrphanRow(file);
    // The widest file sets the width for all. 101 columns at 7.8 pixels give 787.8 + 142 = 929.8,
    // rounded up to 930 so that nothing is cut off.
    if (canvas)
        m_canvasWidth = std::max(
            m_canvasWidth, int(std::ceil(build.widest * Font::codeCharacterWidth() + DiffBody::canvasExtra)));
    return true;
}

void DiffRows::appendUnifiedLine(int file, int section, int hunk, int line, NoteHold& hold) {
    const DiffHunk& lines = m_files[size_t(file)].sections[section].diff.hunks[hunk];
    const DiffLine& text = lines.lines[line];
    m_rows.push_back({RowKind::line, qint8(section), file, hunk, line});
    if (holdsNotes(lines, line, hold))
        hold.lines.append(line);
    else
        appendNoteRow(file, section, hunk, line, text);
    const bool replacementEnds =
        text.kind == DiffLine::Kind::added &&
        (line + 1 == lines.lines.size() || lines.lines[line + 1].kind != DiffLine::Kind::added);
    if (!replacementEnds) return;
    for (const int held : std::as_const(hold.lines))
        appendNoteRow(file, section, hunk, held, lines.lines[held]);
    hold.lines.clear();
}

void DiffRows::appendSplitLine(int file, int section, int hunk, int line) {
    m_rows.push_back({RowKind::splitLine, qint8(section), file, hunk, line});
    appendSplitNoteRows(file, section, hunk,
                        std::as_const(m_files[size_t(file)].splitRows[section][hunk])[line]);
}

// Reads the model's current list, so a row is only good for the list it was built from.
const FileChanges& DiffRows::change(const Row& row) const {
    return ChangesState::of(*m_model).changes()[row.file];
}

const DiffSection& DiffRows::section(const Row& row) const {
    return m_files[size_t(row.file)].sections[row.section];
}

const DiffHunk& DiffRows::hunk(const Row& row) const {
    return section(row).diff.hunks[row.hunk];
}

const SplitRow& DiffRows::splitRow(const Row& row) const {
    return m_files[size_t(row.file)].splitRows[row.section][row.hunk][row.line];
}

// A unified row has one line, so the side is ignored. Null means another kind of row or an empty
// side. The pointer leads into m_files and must not be kept past clear().
const DiffLine* DiffRows::sideLine(const Row& row, bool right) const {
    if (row.kind == RowKind::line) return &hunk(row).lines[row.line];
    if (row.kind != RowKind::splitLine) return nullptr;
    const SplitRow& split = splitRow(row);
    const std::optional<SplitRow::Side>& side = right ? split.right : split.left;
    return side ? &side->line : nullptr;
}

// Gives the line's index within its hunk, or -1 for an empty side. Unlike sideLine() it does not
// check for other kinds of row, so pass only line and splitLine rows.
int DiffRows::sideIndex(const Row& row, bool right) const {
    if (row.kind == RowKind::line) return row.line;
    const SplitRow& split = splitRow(row);
    const std::optional<SplitRow::Side>& side = right ? split.right : split.left;
    return side ? side->index : -1;
}

// The build normally leaves the pairs in the cache; a miss pairs the whole hunk at once and keeps
// the result. The reference is into the cache, which clear() empties.
const std::vector<int>& DiffRows::partners(const Row& row) const {
    const qint64 key = hunkKey(row.file, row.section, row.hunk);
    auto found = m_pairCache.find(key);
    if (found == m_pairCache.end()) found = m_pairCache.emplace(key, InlineChange::partners(hunk(row))).first;
    return found->second;
}

std::optional<QString> DiffRows::counterpart(const Row& row, bool right) const {
    if (row.kind == RowKind::line) {
        const int partner = partners(row)[size_t(row.line)];
        if (partner < 0) return std::nullopt;
        return hunk(row).lines[partner].text;
    }
    const SplitRow& split = splitRow(row);
    const std::optional<SplitRow::Side>& self = right ? split.right : split.left;
    const std::optional<SplitRow::Side>& other = right ? split.left : split.right;
    if (!self || !other || self->line.kind == DiffLine::Kind::context ||
        other->line.kind == DiffLine::Kind::context)
        return std::nullopt;
    return other->line.text;
}

} // namespace corvask
