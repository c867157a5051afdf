/*
 * Turns the findings about a rebase into fact lines for a sheet to show, without touching a widget
 * or git. One function tells how it will go, the other which commits are not replayed as they are.
 * Lines come in a fixed order, and a count of zero adds none.
 */
#include "app/views/sheets/rebase_facts.h"

#include "app/views/sheets/sheet_texts.h"

namespace corvask::RebaseFacts {

// The result has at least the line about conflicts, which comes first. With no answer on
// conflicts, 3 uncommitted files and an agent at work it has three lines: unknown, "3 uncommitted
// files…", and the agent warning.
QList<FactLine> lines(const std::optional<QStringList>& conflicts, int uncommitted, bool agentAtWork) {
    QList<FactLine> lines;
    // No value means git gave no answer, which differs from an empty list: that one promises no
    // conflicts. Only a list with files in it is flagged as a warning.
    if (!conflicts)
        lines.append({QStringLiteral("questionmark.circle"),
                      QStringLiteral("git could not tell ahead of time whether it conflicts.")});
    else if (conflicts->isEmpty())
        lines.append({QStringLiteral("checkmark"), QStringLiteral("git expects no conflicts.")});
    else
        lines.append({QStringLiteral("exclamationmark.triangle"),
                      SheetTexts::fileNames(*conflicts) +
                          QStringLiteral(" changed on both sides and will conflict. The rebase stops there, "
                                         "for you or an agent to settle."),
                      true});
    if (uncommitted == 1)
        lines.append({QStringLiteral("doc"),
                      QStringLiteral("1 uncommitted file is put aside first and brought back after.")});
    else if (uncommitted > 1)
        lines.append({QStringLiteral("doc"),
                      QStringLiteral("%1 uncommitted files are put aside first and brought back after.")
                          .arg(uncommitted)});
    if (agentAtWork)
        lines.append({QStringLiteral("exclamationmark.triangle"), SheetTexts::agentWarning(), true});
    return lines;
}

QList<FactLine> leftOut(const RebasePreview& preview, const QString& target) {
    QList<FactLine> lines;
    if (preview.flattenedMerges == 1)
        lines.append({QStringLiteral("exclamationmark.triangle"),
                      QStringLiteral("The merge commit is flattened: git replays the commits it brought in, "
                                     "not the merge.")});
    else if (preview.flattenedMerges > 1)
        lines.append({QStringLiteral("exclamationmark.triangle"),
                      QStringLiteral("The %1 merge commits are flattened: git replays the commits they "
                                     "brought in, not the merges.")
                          .arg(preview.flattenedMerges)});
    // The count goes in first and the target last, so a percent sign with a digit in a ref name is
    // not taken for a placeholder.
    if (preview.alreadyOnTarget == 1)
        lines.append({QStringLiteral("checkmark"),
                      QStringLiteral("1 commit is left out, as %1 has its change already.").arg(target)});
    else if (preview.alreadyOnTarget > 1)
        lines.append({QStringLiteral("checkmark"),
                      QStringLiteral("%1 commits are left out, as %2 has their changes already.")
                          .arg(preview.alreadyOnTarget)
                          .arg(target)});
    return lines;
}

} // namespace corvask::RebaseFacts
