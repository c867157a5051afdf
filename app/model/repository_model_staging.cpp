/*
 * Stages and unstages everything, single files, selected lines and edited hunks, and keeps the
 * line selection. Selected lines are LineRefs, a hunk index and a line index, held per path and
 * part in the review state. They fit only the diff they were picked in, so a part's selection is
 * dropped after that part has been staged or unstaged. The git work is a closure given to
 * runOperation with copies of what it needs, as the state can change while the coroutine waits. A
 * hunk edit begins in editHunk and ends in stageHunkEdit, which checks that the hunk still reads
 * the same.
 */
#include "app/model/repository_model.h"

#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"

#include <algorithm>

namespace corvask {

namespace {

// The hunk's new side: its context and added lines, joined by line feeds.
QString newSide(const DiffHunk& hunk) {
    QStringList lines;
    for (const DiffLine& line : hunk.lines)
        if (line.kind != DiffLine::Kind::removed) lines.append(line.text);
    return lines.join(QLatin1Char('\n'));
}

bool lineBefore(const LineRef& a, const LineRef& b) {
    return a.hunk != b.hunk ? a.hunk < b.hunk : a.line < b.line;
}

// The pointer leads into the given list and is good only as long as that list's elements are. Null
// means that no file has the path.
const FileChanges* findFile(const QList<FileChanges>& changes, const QString& path) {
    const auto found = std::find_if(changes.cbegin(), changes.cend(),
                                    [&path](const FileChanges& file) { return file.path() == path; });
    return found == changes.cend() ? nullptr : &*found;
}

} // namespace

// Why an action on lines, a hunk or a file that git no longer shows did nothing.
QString RepositoryModel::goneSinceShown(const QString& label, const QString& path) {
    return label + QStringLiteral(" failed: ") + path +
           QStringLiteral(" changed after it was shown, and these changes are no longer there. Nothing was "
                          "changed.");
}

void RepositoryModel::dropSelection(const PartKey& key) {
    // Setting the selection replaces it as a whole, so it is copied, changed and set again. With
    // nothing selected for the key, the state is left untouched.
    if (!m_reviewState->selection().contains(key)) return;
    QHash<PartKey, QSet<LineRef>> selection = m_reviewState->selection();
    selection.remove(key);
    m_reviewState->setSelection(selection);
}

QCoro::Task<> RepositoryModel::stageAll() {
    QCoro::Task<bool> running = runOperation(
        QString::fromUtf8("Stage all"), [](const Repository& repository) { repository.stageEverything(); });
    co_await running;
}

QCoro::Task<> RepositoryModel::unstageAll() {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Unstage all"),
                     [](const Repository& repository) { repository.unstageEverything(); });
    co_await running;
}

QCoro::Task<> RepositoryModel::stage(FileChanges file, std::optional<QSet<LineRef>> lines) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Stage"),
                     [file, lines](const Repository& repository) { repository.stage(file, lines); });
    co_await running;
    // The selected lines index the diff as it was before the run, so they are dropped whatever the
    // run returned.
    dropSelection(PartKey{file.path(), DiffPart::unstaged});
}

QCoro::Task<> RepositoryModel::unstage(FileChanges file, std::optional<QSet<LineRef>> lines) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Unstage"),
                     [file, lines](const Repository& repository) { repository.unstage(file, lines); });
    co_await running;
    dropSelection(PartKey{file.path(), DiffPart::staged});
}

QCoro::Task<> RepositoryModel::stageOrUnstageSelectedLines() {
    // Later changes to the live selection belong to the next run.
    const QHash<PartKey, QSet<LineRef>> selection = m_reviewState->selection();
    // Held for the whole loop, because findFile returns pointers into it and they must outlast the
    // waits below.
    const QList<FileChanges> changes = m_changesState->changes();
    QStringList paths;
    // A path selected in both parts is listed once, and selected lines of a review part are passed
    // over.
    for (auto entry = selection.cbegin(); entry != selection.cend(); ++entry)
        if (entry.key().part != DiffPart::review && !paths.contains(entry.key().path))
            paths.append(entry.key().path);

    bool dropped = false;
    for (const QString& path : paths) {
        const FileChanges* file = findFile(changes, path);
        const auto staged = selection.constFind(PartKey{path, DiffPart::staged});
        const auto unstaged = selection.constFind(PartKey{path, DiffPart::unstaged});
        // A file that is gone from the changes is reported, and the remaining paths are still
        // handled.
        if (!file) {
            setErrorMessage(goneSinceShown(staged != selection.cend() ? QString::fromUtf8("Unstage")
                                                                      : QString::fromUtf8("Stage"),
                                           path));
            continue;
        }
        // Staged lines go first. Unstaging them changes the file's unstaged diff, so line indices
        // picked there before may point at other lines; they are dropped instead of staged, and
        // the notice at the end asks for a new selection.
        if (staged != selection.cend()) {
            QCoro::Task<> unstaging = unstage(*file, *staged);
            co_await unstaging;
            if (unstaged != selection.cend()) {
                dropSelection(PartKey{path, DiffPart::unstaged});
                dropped = true;
            }
        } else if (unstaged != selection.cend()) {
            QCoro::Task<> staging = stage(*file, *unstaged);
            co_await staging;
        }
    }
    if (dropped)
        setNotice(QString::fromUtf8(
            "Unstaged the selected staged lines. Select the unstaged lines again to stage them."));
}

QCoro::Task<> RepositoryModel::stageHunkEdit(QString path, int hunk, QString text) {
    const FileChanges* found = findFile(m_changesState->changes(), path);
    if (!found) {
        setErrorMessage(goneSinceShown(QString::fromUtf8("Stage"), path));
        co_return;
    }
    // Copied before the wait below, since the pointer is only good while the list it leads into
    // stands.
    const FileChanges file = *found;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line feed ends the last line and does not begin another: "a\nb\n" splits into a, b
    // and an empty string, which is removed. Empty text leaves no lines at all.
    if (lines.last().isEmpty()) lines.removeLast();
    // The edit began on the hunk's new side as it read then; another hunk in its place must not get it.
    std::optional<QString> original;
    if (m_reviewState->hunkEdit() && m_reviewState->hunkEdit()->path == path &&
        m_reviewState->hunkEdit()->hunk == hunk)
        original = m_reviewState->hunkEdit()->original;
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Stage"), [file, hunk, lines, original](const Repository& repository) {
            // The hunk is found by its index and must still have the text the edit began with. A
            // throw here comes before stageEditedHunk, so nothing is staged. When no open edit
            // matches the path and hunk, there is no original and the check is skipped.
            if (original && file.unstaged) {
                const QList<DiffHunk>& hunks = file.unstaged->hunks;
                if (hunk < 0 || hunk >= hunks.size() || newSide(hunks[hunk]) != *original)
                    throw PlainError(
                        QStringLiteral("The hunk changed after it was edited. Refresh and edit it again."));
            }
            repository.stageEditedHunk(file, hunk, lines);
        });
    if (co_await running)
        setNotice(QString::fromUtf8(
            "Staged your version of the hunk. The file keeps its own until you change it."));
}

void RepositoryModel::editHunk(const FileChanges& file, int hunk) {
    if (!file.unstaged || hunk < 0 || hunk >= file.unstaged->hunks.size()) return;
    // The text stored here is the original that stageHunkEdit later holds the hunk against, so
    // both must build it with newSide.
    m_reviewState->setHunkEdit(HunkEdit{file.path(), hunk, newSide(file.unstaged->hunks[hunk])});
}

void RepositoryModel::selectLine(const LineRef& line, const QString& path, DiffPart part, bool extend,
                                 const FileDiff& diff) {
    const PartKey key{path, part};
    // A part without a selection gives an empty set, so extending from nothing falls through to
    // the plain toggle below.
    QSet<LineRef> lines = m_reviewState->selection().value(key);
    if (extend && !lines.isEmpty()) {
        // The anchor is the last selected line, wherever the selection began.
        const LineRef anchor = *std::max_element(lines.cbegin(), lines.cend(), lineBefore);
        const LineRef low = lineBefore(line, anchor) ? line : anchor;
        const LineRef high = lineBefore(line, anchor) ? anchor : line;
        for (int h = std::max(low.hunk, 0); h <= high.hunk && h < diff.hunks.size(); ++h) {
            const QList<DiffLine>& hunkLines = diff.hunks[h].lines;
            for (int i = 0; i < hunkLines.size(); ++i) {
                if (hunkLines[i].kind == DiffLine::Kind::context) continue;
                if ((h == low.hunk && i < low.line) || (h == high.hunk && i > high.line)) continue;
                lines.insert(LineRef{h, i});
            }
        }
    } else if (!lines.remove(line)) {
        lines.insert(line);
    }

    QHash<PartKey, QSet<LineRef>> selection = m_reviewState->selection();
    // No empty set is stored: stageOrUnstageSelectedLines takes the presence of a key to mean that
    // there are lines to act on.
    if (lines.isEmpty())
        selection.remove(key);
    else
        selection.insert(key, lines);
    m_reviewState->setSelection(selection);
    markPart(key);
}

void RepositoryModel::selectOnly(const QString& path, DiffPart part, const QSet<LineRef>& lines) {
    const PartKey key{path, part};
    // Built from nothing, so the selections of all other parts go too, and an empty set of lines
    // clears everything.
    QHash<PartKey, QSet<LineRef>> selection;
    if (!lines.isEmpty()) selection.insert(key, lines);
    m_reviewState->setSelection(selection);
    markPart(key);
}

void RepositoryModel::markPart(const PartKey& key) {
    // The mark is the part's fingerprint at the time its lines were picked, which ties the
    // selection to that state of the diff. A path that is not among the changes gets no mark.
    if (const FileChanges* file = findFile(m_changesState->changes(), key.path)) {
        QHash<PartKey, QString> marks = m_reviewState->selectionMarks();
        marks.insert(key, partFingerprint(*file, key.part));
        m_reviewState->setSelectionMarks(marks);
    }
}

} // namespace corvask
