/*
 * Gathers wording and small queries for the sheets as free functions that keep no state; those
 * given a model read it at the time of the call.
 */
#include "app/views/sheets/sheet_texts.h"

#include "app/model/branch_state.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"

namespace corvask::SheetTexts {

// The end stops at start, so a text of nothing but blanks gives an empty string.
QString trimmed(const QString& text) {
    auto blank = [](QChar character) {
        return character == QLatin1Char(' ') || character == QLatin1Char('\t');
    };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString commits(qsizetype count) {
    return count == 1 ? QStringLiteral("1 commit") : QStringLiteral("%1 commits").arg(count);
}

QString fileNames(const QStringList& paths) {
    constexpr qsizetype shown = 4;
    QStringList names;
    for (qsizetype i = 0; i < paths.size() && i < shown; ++i)
        names.append(paths[i].section(QLatin1Char('/'), -1));
    QString text = names.join(QStringLiteral(", "));
    // Six paths give four names and " and 2 more".
    if (paths.size() > shown) text += QStringLiteral(" and %1 more").arg(paths.size() - shown);
    return text;
}

QString branch(const BranchState& branches) {
    return branches.branch().value_or(QStringLiteral("HEAD"));
}

QString upstream(const BranchState& branches) {
    return branches.tracking().upstream.value_or(QStringLiteral("origin"));
}

// Having a state is enough; which one it is makes no difference here.
bool agentAtWork(RepositoryState& model) {
    return ReviewState::of(model).worktreeAgentState(WorktreeState::of(model).selectedPath()).has_value();
}

QString agentWarning() {
    return QStringLiteral("An agent is working in this worktree and will see the files change under it.");
}

} // namespace corvask::SheetTexts
