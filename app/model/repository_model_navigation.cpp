/*
 * Moves the review's focus between files, hunks and notes, and acts on what is focused by opening
 * an editor, staging or starting a note. Each move builds a flat list of strings from the current
 * state, lets FileNavigation pick the neighbour of the focused one, and writes the result back to
 * the review state. Nothing is kept between moves, so a changed file list is picked up at the next
 * step. The actions look the focus up again in the current changes, since its file or hunk may be
 * gone by then.
 */
#include "app/model/repository_model.h"

#include "app/model/changes_state.h"
#include "app/model/diff_section.h"
#include "app/model/login_environment.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"
#include "kit/git/file_navigation.h"
#include "kit/git/patch_builder.h"
#include "kit/review/note_groups.h"

namespace corvask {

namespace {

// Returns a pointer into the given list, or null when no file has the path. It holds only while
// that list is unchanged, so a caller that waits must copy the file first, as stageFocusedHunk
// does.
const FileChanges* changedFile(const QList<FileChanges>& changes, const QString& path) {
    for (const FileChanges& file : changes)
        if (file.path() == path) return &file;
    return nullptr;
}

} // namespace

void RepositoryModel::focusAdjacentFile(int step) {
    m_reviewState->setIsReviewing(true);
    QStringList paths;
    for (const FileChanges& file : m_changesState->changes())
        paths.append(file.path());
    const std::optional<QString> path = FileNavigation::path(m_reviewState->focusedFile(), step, paths);
    if (!path) return;
    m_reviewState->setFocusedFile(path);
    // The focused hunk belonged to the file being left; kept, it would be where the next hunk step
    // starts.
    m_reviewState->setFocusedHunk(std::nullopt);
    m_presentation->setScrollTarget(path);
}

// Walks the hunks of all files as one sequence, so a step past a file's last hunk goes on to the
// next file that has stops. When the focused hunk is no longer among the stops, the focused file
// decides where to land.
void RepositoryModel::focusAdjacentHunk(int step) {
    QList<HunkStop> stops;
    for (const FileChanges& file : m_changesState->changes()) {
        // Files that are viewed, collapsed, generated or unreadable give no stops, so stepping
        // passes over them.
        if (m_reviewState->isViewed(file) || m_presentation->collapsedFiles().contains(file.path()) ||
            m_changesState->generatedFiles().contains(file.path()) || file.unreadableReason)
            continue;
        for (const DiffSection& section : m_reviewState->sections(file))
            for (int index = 0; index < section.diff.hunks.size(); ++index)
                stops.append(HunkStop{file.path(), section.part, index});
    }
    // Built in the same order as stops, so a position in one list is valid in the other; the
    // lookup of the target below relies on it.
    QStringList anchors;
    for (const HunkStop& stop : stops)
        anchors.append(stop.anchor());
    std::optional<QString> target;
    if (m_reviewState->focusedHunk() && stops.contains(*m_reviewState->focusedHunk())) {
        target = FileNavigation::path(m_reviewState->focusedHunk()->anchor(), step, anchors);
    } else {
        // Landing in the focused file starts at its first hunk, whichever way the step goes.
        const auto inFile = std::find_if(stops.cbegin(), stops.cend(), [this](const HunkStop& stop) {
            return m_reviewState->focusedFile() && stop.path == *m_reviewState->focusedFile();
        });
        // With stops a0, a1, b0, b1, file b focused and no hunk focused, a step of -1 lands on b0,
        // not a1. A focused file without stops leaves the choice to FileNavigation with no current
        // entry.
        target =
            inFile != stops.cend() ? inFile->anchor() : FileNavigation::path(std::nullopt, step, anchors);
    }
    if (!target) return;
    const HunkStop stop = stops.at(anchors.indexOf(*target));
    m_reviewState->setIsReviewing(true);
    m_reviewState->setFocusedHunk(stop);
    m_reviewState->setFocusedFile(stop.path);
    m_reviewState->setHunkTarget(stop);
}

// Steps through the open notes only, in the order their group lists them. Focusing a note clears
// the focused hunk and scrolls to the note's file.
void RepositoryModel::focusAdjacentNote(int step) {
    const QList<ReviewNote> open = m_reviewState->noteGroups().open;
    QStringList ids;
    for (const ReviewNote& note : open)
        ids.append(note.id.toString(QUuid::WithoutBraces));
    const std::optional<QString> current =
        m_reviewState->focusedNote()
            ? std::optional(m_reviewState->focusedNote()->toString(QUuid::WithoutBraces))
            : std::nullopt;
    const std::optional<QString> target = FileNavigation::path(current, step, ids);
    if (!target) return;
    // Refers into the local list, so the setters below cannot invalidate it.
    const ReviewNote& note = open.at(ids.indexOf(*target));
    m_reviewState->setIsReviewing(true);
    m_reviewState->setFocusedNote(note.id);
    m_reviewState->setFocusedFile(note.path);
    m_reviewState->setFocusedHunk(std::nullopt);
    m_presentation->setScrollTarget(note.path);
}

void RepositoryModel::openFocusedFileInEditor() {
    if (!m_reviewState->focusedFile()) return;
    const FileChanges* file = changedFile(m_changesState->changes(), *m_reviewState->focusedFile());
    if (!file) return;
    std::optional<int> line;
    // Unstaged changes come first, because their new side is the file as it is on disk; the staged
    // diff is used only when there are none.
    const std::optional<FileDiff>& diff = file->unstaged ? file->unstaged : file->staged;
    if (diff && !diff->hunks.isEmpty()) {
        const DiffHunk& first = diff->hunks.first();
        line = first.newStart;
        const auto added = std::find_if(first.lines.cbegin(), first.lines.cend(), [](const DiffLine& each) {
            return each.kind == DiffLine::Kind::added;
        });
        // Skips the leading context. A hunk starting at 10 with three context lines before its
        // first added line opens at 13; one that only removes lines opens at 10.
        if (added != first.lines.cend() && added->newNumber) line = added->newNumber;
    }
    openInEditor(QUrl::fromLocalFile(m_worktreeState->selectedPath() + QLatin1Char('/') +
                                     *m_reviewState->focusedFile()),
                 line);
}

QCoro::Task<> RepositoryModel::openInEditor(QUrl file, std::optional<int> line) {
    // The editor chosen at the request, not at the end of the wait.
    const ExternalEditor editor = Preferences::shared().externalEditor();
    auto capture = LoginEnvironment::ready(this);
    const Environment environment = co_await capture;
    // The callback may run after the model is destroyed; the guarded pointer then turns it into a
    // no-op.
    const QPointer<RepositoryModel> model(this);
    editor.open(file, line, environment, [model](const QString& command, bool notFound) {
        if (model) model->reportEditorFallback(command, notFound);
    });
}

void RepositoryModel::reportEditorFallback(const QString& command, bool notFound) {
    if (notFound)
        setNotice(command +
                  QStringLiteral(" was not found on your login shell's PATH, so the file opened in its "
                                 "default app. Install its command line tool, or pick another editor "
                                 "in Settings."));
    else
        setNotice(command + QStringLiteral(" could not open the file, so it opened in its default app."));
}

// Stages or unstages the focused hunk, depending on the part it is in. False means the focus
// offers nothing to stage; true means the request was dealt with, even if only by reporting that
// the hunk is gone.
QCoro::Task<bool> RepositoryModel::stageFocusedHunk() {
    // A review part and a whitespace-insensitive diff do not match the file's own hunks.
    if (m_reviewState->showsReviewPart() || m_reviewState->ignoresWhitespace() ||
        !m_reviewState->focusedHunk())
        co_return false;
    // Copied, because the path, part and index are needed after the focus may have changed.
    const HunkStop stop = *m_reviewState->focusedHunk();
    if (stop.part == DiffPart::review) co_return false;
    const QString label =
        stop.part == DiffPart::unstaged ? QString::fromUtf8("Stage") : QString::fromUtf8("Unstage");
    const FileChanges* found = changedFile(m_changesState->changes(), stop.path);
    const std::optional<FileDiff>* diff =
        found ? (stop.part == DiffPart::unstaged ? &found->unstaged : &found->staged) : nullptr;
    if (!diff || !*diff || stop.index >= (*diff)->hunks.size()) {
        setErrorMessage(goneSinceShown(label, stop.path));
        m_reviewState->setFocusedHunk(std::nullopt);
        co_return true;
    }
    // Copied before the wait, as found points into the change list, which a refresh can replace.
    const FileChanges file = *found;
    // The lines the hunk's button would act on: those chosen in it, else the whole hunk.
    const LineSelection lines = PatchBuilder::hunkActionLines(
        stop.index, **diff, m_reviewState->selection().value(PartKey{stop.path, stop.part}));
    QCoro::Task<> running = stop.part == DiffPart::unstaged ? stage(file, lines) : unstage(file, lines);
    co_await running;
    m_reviewState->setFocusedHunk(std::nullopt);
    co_return true;
}

// Starts a draft on the first changed line of the focused hunk, and returns false when the focus
// no longer matches a section or hunk.
bool RepositoryModel::addNoteOnFocusedHunk() {
    if (!m_reviewState->focusedHunk()) return false;
    const FileChanges* file = changedFile(m_changesState->changes(), m_reviewState->focusedHunk()->path);
    if (!file) return false;
    for (const DiffSection& section : m_reviewState->sections(*file)) {
        if (section.part != m_reviewState->focusedHunk()->part) continue;
        const int index = m_reviewState->focusedHunk()->index;
        if (index < 0 || index >= section.diff.hunks.size()) return false;
        const QList<DiffLine>& lines = section.diff.hunks.at(index).lines;
        const auto changed = std::find_if(lines.cbegin(), lines.cend(), [](const DiffLine& line) {
            return line.kind != DiffLine::Kind::context;
        });
        if (changed == lines.cend()) return false;
        // beginNote takes a position among the hunk's lines, not a file line number: after two
        // context lines, the first change is at 2.
        beginNote(section.diff, index, int(changed - lines.cbegin()));
        return true;
    }
    return false;
}

} // namespace corvask
