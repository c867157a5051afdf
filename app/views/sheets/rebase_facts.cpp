#include "app/views/sheets/rebase_facts.h"

#include "app/views/sheets/sheet_texts.h"

namespace corvask::RebaseFacts {

QList<FactLine> lines(const std::optional<QStringList>& conflicts, int uncommitted, bool agentAtWork) {
    QList<FactLine> lines;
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

} // namespace corvask::RebaseFacts
