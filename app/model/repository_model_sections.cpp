/*
 * Turns a changed file into the parts a view shows, tells whether it still counts as viewed, finds
 * the syntax of a line, and starts a note on one. Scope and round decide between a single review
 * part and separate staged and unstaged ones, and the part also keys the syntax lookup. Apart from
 * beginNote, which sets the draft note, the methods here just read state.
 */
#include "app/model/diff_section.h"
#include "app/model/draft_note.h"
#include "app/model/part_key.h"
#include "app/model/repository_model.h"
#include "app/model/repository_model_state.h"
#include "app/model/round_view.h"
#include "kit/git/diff_scope.h"
#include "kit/git/diff_syntax.h"
#include "kit/git/file_changes.h"
#include "kit/review/review_record.h"

#include <QStringList>

namespace corvask {

bool RepositoryModel::showsReviewPart() const {
    return scope() == DiffScope::branch || !roundView().isAll();
}

QList<DiffSection> RepositoryModel::sections(const FileChanges& file) const {
    QList<DiffSection> list;
    if (showsReviewPart()) {
        // A review shows one diff per file, so the unstaged one wins when there are both.
        if (file.unstaged)
            list.append({DiffPart::review, *file.unstaged});
        else if (file.staged)
            list.append({DiffPart::review, *file.staged});
        return list;
    }
    if (file.staged) list.append({DiffPart::staged, *file.staged});
    if (file.unstaged) list.append({DiffPart::unstaged, *file.unstaged});
    return list;
}

bool RepositoryModel::isViewed(const FileChanges& file) const {
    const auto worktree = record().viewed.constFind(selectedPath());
    if (worktree == record().viewed.cend()) return false;
    const auto mark = worktree->constFind(file.path());
    // A mark counts only while its fingerprint matches, so a file that has changed since reads as
    // not viewed.
    return mark != worktree->cend() && *mark == file.fingerprint();
}

std::optional<LineTokens> RepositoryModel::lineSyntax(const QString& path, DiffPart part,
                                                      const DiffLine& line) const {
    const auto entry = syntax().constFind(PartKey{path, part});
    if (entry == syntax().cend()) return std::nullopt;
    return entry->tokens(line);
}

void RepositoryModel::beginNote(const FileDiff& diff, int hunk, int line) {
    if (hunk < 0 || hunk >= diff.hunks.size()) return;
    const DiffHunk& lines = diff.hunks[hunk];
    if (line < 0 || line >= lines.lines.size()) return;
    const DiffLine& target = lines.lines[line];
    QStringList excerpt;
    for (int i = std::max(line - 3, 0); i <= std::min(line + 3, int(lines.lines.size()) - 1); ++i)
        excerpt.append(DiffLine::marker(lines.lines[i].kind) + lines.lines[i].text);
    DraftNote draft;
    draft.path = diff.newPath;
    // Only a removed line is noted on the old side; added and context lines use their new number.
    const bool old = target.kind == DiffLine::Kind::removed;
    draft.side = old ? ReviewNote::Side::old : ReviewNote::Side::new_;
    draft.line = (old ? target.oldNumber : target.newNumber).value_or(0);
    draft.lineText = target.text;
    draft.excerpt = excerpt.join(QLatin1Char('\n'));
    setDraftNote(draft);
}

} // namespace corvask
