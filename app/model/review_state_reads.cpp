/*
 * Answers questions about the review by working them out from the record, the current changes, the
 * branch and the sessions at each call, with no result kept between calls. The record's maps are
 * keyed by worktree path and its lists are filtered by it, so a newly selected worktree shows in
 * the next answer. Note groups and per-file counts can be gathered whole or made to follow one
 * note's change, and both ways must apply the same rule for which notes count. Reads that need
 * sessions answer with nothing, or false, while there is no session access. The other sources are
 * followed without a null check.
 */
#include "app/model/review_state.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/diff_section.h"
#include "app/model/repository_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/diff_scope.h"
#include "kit/git/file_changes.h"
#include "kit/git/file_diff.h"
#include "kit/review/note_groups.h"
#include "kit/review/note_tally.h"

#include <algorithm>

namespace corvask {

namespace {

// The stored mark of the file in the worktree, if any.
std::optional<QString> viewedMark(const ReviewRecord& record, const QString& worktree, const QString& path) {
    // Two lookups, the worktree first and then the path; a miss at either level gives no mark.
    const auto marks = record.viewed.constFind(worktree);
    if (marks == record.viewed.cend()) return std::nullopt;
    const auto mark = marks->constFind(path);
    if (mark == marks->cend()) return std::nullopt;
    return *mark;
}

// Searches line by line, so a query that spans two lines is not found. An empty query would match
// the first line there is, which is why diffMatches() returns before calling this with one.
bool diffContains(const std::optional<FileDiff>& diff, const QString& query) {
    if (!diff) return false;
    for (const DiffHunk& hunk : diff->hunks)
        for (const DiffLine& line : hunk.lines)
            if (line.text.contains(query, Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

DiffScope ReviewState::scope() const {
    return m_record.scopes.value(m_worktree->selectedPath(), DiffScope::uncommitted);
}

std::optional<QString> ReviewState::base() const {
    // Searched with constFind so that a worktree without an entry can be told from one that has an
    // entry, whatever name it holds. Just the missing entry falls back to the default base, which
    // is read anew at each call.
    const auto chosen = m_record.bases.constFind(m_worktree->selectedPath());
    if (chosen != m_record.bases.cend()) return *chosen;
    return m_branch->defaultBase();
}

QList<DiscardRecord> ReviewState::discards() const {
    QList<DiscardRecord> shown;
    for (const DiscardRecord& record : m_record.discards)
        if (record.worktree == m_worktree->selectedPath()) shown.append(record);
    // The later date goes first; the stable sort keeps discards of the same date in record order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const DiscardRecord& a, const DiscardRecord& b) { return a.date > b.date; });
    return shown;
}

QList<ReviewNote> ReviewState::worktreeNotes() const {
    QList<ReviewNote> notes;
    for (const ReviewNote& note : std::as_const(m_record.notes))
        if (note.worktree == m_worktree->selectedPath()) notes.append(note);
    return notes;
}

QList<ReviewNote> ReviewState::notesInStagedChanges() const {
    QList<ReviewNote> settled;
    for (const ReviewNote& note : worktreeNotes())
        if (isNoteInStagedChanges(note)) settled.append(note);
    return settled;
}

bool ReviewState::isNoteInStagedChanges(const ReviewNote& note) const {
    if (note.status != ReviewNote::Status::requested && note.status != ReviewNote::Status::verifying)
        return false;
    const auto file =
        std::find_if(m_changes->changes().cbegin(), m_changes->changes().cend(),
                     [&note](const FileChanges& changes) { return changes.path() == note.path; });
    if (file == m_changes->changes().cend() || !file->staged) return false;
    const bool oldSide = note.side == ReviewNote::Side::old;
    for (const DiffHunk& hunk : file->staged->hunks)
        for (const DiffLine& line : hunk.lines) {
            if (line.text != note.lineText) continue;
            if (oldSide ? line.kind == DiffLine::Kind::removed && line.oldNumber == note.line
                        : line.kind != DiffLine::Kind::removed && line.newNumber == note.line)
                return true;
        }
    return false;
}

QList<Round> ReviewState::rounds() const {
    return m_record.rounds.value(m_worktree->selectedPath());
}

bool ReviewState::showsReviewPart() const {
    return scope() == DiffScope::branch || !m_roundView.isAll();
}

QList<DiffSection> ReviewState::sections(const FileChanges& file) const {
    return sections(file, showsReviewPart());
}

// The review part has no field of its own in the file: it is taken from the unstaged diff, or from
// the staged one when there is no unstaged diff. A file with both gives one section when the
// review part is shown, and otherwise two, staged first.
QList<DiffSection> ReviewState::sections(const FileChanges& file, bool showsReviewPart) {
    if (showsReviewPart) {
        if (file.unstaged) return {DiffSection{DiffPart::review, *file.unstaged}};
        if (file.staged) return {DiffSection{DiffPart::review, *file.staged}};
        return {};
    }
    QList<DiffSection> sections;
    if (file.staged) sections.append(DiffSection{DiffPart::staged, *file.staged});
    if (file.unstaged) sections.append(DiffSection{DiffPart::unstaged, *file.unstaged});
    return sections;
}

// Not the opposite of changedSinceViewed(): a mark equal to the fingerprint makes the file viewed,
// a different mark makes it changed since, and without a mark both are false.
bool ReviewState::isViewed(const FileChanges& file) const {
    if (!file.linesRead) return false;
    const std::optional<QString> mark = viewedMark(m_record, m_worktree->selectedPath(), file.path());
    return mark && *mark == m_changes->summaries().fingerprint(file);
}

bool ReviewState::changedSinceViewed(const FileChanges& file) const {
    if (!file.linesRead) return false;
    const std::optional<QString> mark = viewedMark(m_record, m_worktree->selectedPath(), file.path());
    return mark && *mark != m_changes->summaries().fingerprint(file);
}

// Walks the changes up to the path, so asking for many paths one by one costs a walk for each.
bool ReviewState::isViewedPath(const QString& path) const {
    for (const FileChanges& file : m_changes->changes())
        if (file.path() == path) return isViewed(file);
    return true;
}

// An empty query gives no files instead of all of them. A file that matches in both its staged and
// its unstaged diff is listed once, and the paths come in the order of the changes.
QStringList ReviewState::diffMatches() const {
    if (WindowPresentation::of(*m_repository)->diffQuery().isEmpty()) return {};
    QStringList matches;
    for (const FileChanges& file : m_changes->changes())
        if (diffContains(file.staged, WindowPresentation::of(*m_repository)->diffQuery()) ||
            diffContains(file.unstaged, WindowPresentation::of(*m_repository)->diffQuery()))
            matches.append(file.path());
    return matches;
}

QList<ReviewNote> ReviewState::notesOnFile(const QString& path) const {
    QList<ReviewNote> notes;
    for (const ReviewNote& note : std::as_const(m_record.notes))
        if (note.worktree == m_worktree->selectedPath() && note.path == path) notes.append(note);
    return notes;
}

namespace {

// Whether the worktree has an unresolved note, told at the first.
bool hasNotes(const QList<ReviewNote>& notes, const QString& worktree) {
    return std::any_of(notes.cbegin(), notes.cend(), [&worktree](const ReviewNote& note) {
        return note.worktree == worktree && note.isUnresolved();
    });
}

// A round's or a commit's part of the diff says nothing about whether a note is outdated.
bool outdatesNotes(bool changesAreCurrent, const RoundView& roundView) {
    return changesAreCurrent && roundView.isAll();
}

// The paths a note must lie on to be open; none when every note is.
std::optional<QSet<QString>> currentNotePaths(bool changesAreCurrent, const RoundView& roundView,
                                              const QList<FileChanges>& changes) {
    // No set and an empty set differ: no set lifts the condition on paths, while an empty set,
    // from a worktree without changes, leaves no path for a note to lie on.
    if (!outdatesNotes(changesAreCurrent, roundView)) return std::nullopt;
    QSet<QString> paths;
    paths.reserve(changes.size());
    for (const FileChanges& file : changes)
        paths.insert(file.path());
    return paths;
}

} // namespace

// A worktree whose notes are all resolved also gets empty groups, as hasNotes() passes over
// resolved ones.
NoteGroups ReviewState::noteGroups() const {
    const QString& worktree = m_worktree->selectedPath();
    // Without notes, tens of thousands of changed paths need not be gathered.
    if (!hasNotes(m_record.notes, worktree)) return {};
    return NoteGroups::make(
        m_record.notes, worktree,
        currentNotePaths(m_changes->changesAreCurrent(), m_roundView, m_changes->changes()));
}

// Hands over the same notes, worktree and paths as noteGroups(); what one of them passes has to
// change in the other too, or their answers drift apart.
bool ReviewState::hasOpenNotes() const {
    const QString& worktree = m_worktree->selectedPath();
    if (!hasNotes(m_record.notes, worktree)) return false;
    return NoteGroups::anyOpen(
        m_record.notes, worktree,
        currentNotePaths(m_changes->changesAreCurrent(), m_roundView, m_changes->changes()));
}

bool ReviewState::followNoteGroups(NoteGroups& groups, const NoteChange& change) const {
    const bool outdates = outdatesNotes(m_changes->changesAreCurrent(), m_roundView);
    // The one path the change is on, looked for among the changes once.
    std::optional<std::pair<QString, bool>> known;
    return groups.follow(change, m_record.notes, m_worktree->selectedPath(), [&](const QString& path) {
        // The counterpart of currentNotePaths() returning no set: every path passes.
        if (!outdates) return true;
        // Remembers the last path asked about. Repeated questions on one path search the changes
        // once; a question on another path searches again and replaces the answer.
        if (!known || known->first != path) {
            const QList<FileChanges>& changes = m_changes->changes();
            known.emplace(path,
                          std::any_of(changes.cbegin(), changes.cend(),
                                      [&path](const FileChanges& file) { return file.path() == path; }));
        }
        return known->second;
    });
}

qsizetype ReviewState::fileNoteCount(const QString& path) const {
    // Asked for each file row a screen reader reads: counted in place, nothing copied.
    return std::count_if(
        m_record.notes.cbegin(), m_record.notes.cend(), [this, &path](const ReviewNote& note) {
            // The same conditions that pathOf and unresolvedIn give to fileNoteCounts(). They have
            // to stay alike, or a single file's count would disagree with the list of all files.
            return note.worktree == m_worktree->selectedPath() && note.path == path && note.isUnresolved();
        });
}

namespace {

const QString& pathOf(const ReviewNote& note) {
    return note.path;
}

// What a file's count counts.
auto unresolvedIn(const QString& worktree) {
    // Holds the worktree path by reference, so the string must outlive the returned function. Both
    // callers use it up within the expression that creates it, where even a temporary string still
    // lives.
    return [&worktree](const ReviewNote& note) { return note.worktree == worktree && note.isUnresolved(); };
}

} // namespace

QHash<QString, qsizetype> ReviewState::fileNoteCounts() const {
    // Walked as const: the list is shared with a save running on the pool, which a walk that may
    // write would copy whole.
    return tallyNotes(std::as_const(m_record.notes), pathOf, unresolvedIn(m_worktree->selectedPath()));
}

// Changes the caller's counts in place, so they must have been taken for the worktree that is
// still selected and be up to date to just before this change. After a switch of worktree they
// have to be counted afresh.
void ReviewState::followFileNoteCounts(QHash<QString, qsizetype>& counts, const NoteChange& change) const {
    followTally(counts, change, pathOf, unresolvedIn(m_worktree->selectedPath()));
}

// Takes the worktree as an argument, so that one which is not selected can be counted too.
qsizetype ReviewState::worktreeNoteCount(const QString& worktree) const {
    return std::count_if(m_record.notes.cbegin(), m_record.notes.cend(), [&worktree](const ReviewNote& note) {
        return note.worktree == worktree && note.isUnresolved();
    });
}

bool ReviewState::isAgentWorking() const {
    if (!m_repository->sessions()) return false;
    const QList<SessionAccess::Session*> sessions =
        m_repository->sessions()->worktreeSessions(m_worktree->selectedPath());
    // Busy is the one state that counts; an agent waiting for a permission answer does not make
    // this true.
    return std::any_of(sessions.cbegin(), sessions.cend(), [](const SessionAccess::Session* session) {
        return session->state() == AgentState::busy;
    });
}

std::optional<QString> ReviewState::terminalSelection() const {
    if (!m_repository->sessions()) return std::nullopt;
    const SessionAccess::Session* active =
        m_repository->sessions()->activeSession(m_worktree->selectedPath());
    if (!active || !active->isRunning()) return std::nullopt;
    const std::optional<QString> text = active->selectedText();
    // Trimmed for the test alone; the text is returned with its white space as selected.
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text;
}

QList<SessionAccess::Session*> ReviewState::requestTargets() const {
    if (!m_repository->sessions()) return {};
    QList<SessionAccess::Session*> kept =
        m_repository->sessions()->worktreeSessions(m_worktree->selectedPath());
    kept.removeIf(
        [](const SessionAccess::Session* session) { return !SessionAccess::takesRequests(*session); });
    SessionAccess::Session* agent =
        m_repository->sessions()->agentSession(m_worktree->selectedPath(), nullptr);
    if (!agent) return kept;
    // Taken out by id before it is put in front, so the agent session is listed once, whether or
    // not it was among those kept. Sessions 1, 2 and 3 with 2 as the agent session become 2, 1, 3.
    kept.removeIf([agent](const SessionAccess::Session* session) { return session->id() == agent->id(); });
    kept.prepend(agent);
    return kept;
}

// Goes by the state alone, in the order the sessions are listed, without the takesRequests() test
// that worktreeAgentState() applies.
SessionAccess::Session* ReviewState::sessionAwaitingPermission() const {
    if (!m_repository->sessions()) return nullptr;
    for (SessionAccess::Session* session : m_repository->sessions()->sessions())
        if (session->state() == AgentState::waiting) return session;
    return nullptr;
}

std::optional<AgentState> ReviewState::worktreeAgentState(const QString& worktree) const {
    if (!m_repository->sessions()) return std::nullopt;
    bool busy = false;
    for (const SessionAccess::Session* session : m_repository->sessions()->sessions()) {
        // Each session's own worktree is compared, instead of asking for worktreeSessions(), which
        // would bring in shared sessions as well.
        if (session->worktree() != worktree || !SessionAccess::takesRequests(*session)) continue;
        // Nothing outranks waiting, so it ends the search. Busy is just remembered, because a
        // later session may still be waiting: busy followed by waiting gives waiting.
        if (session->state() == AgentState::waiting) return AgentState::waiting;
        busy = busy || session->state() == AgentState::busy;
    }
    return busy ? std::optional(AgentState::busy) : std::nullopt;
}

} // namespace corvask
