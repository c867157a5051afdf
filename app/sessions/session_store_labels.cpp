/*
 * Works out the text a session goes by in the views. shownSession picks one session to stand for a
 * tab, labelOf gives its name or title, and numberedLabel counts equal labels along the worktree's
 * tabs to tell them apart.
 */
#include "app/sessions/session_store.h"

#include "app/sessions/terminal_session.h"

namespace corvask {

QString SessionStore::labelOf(const TerminalSession& session) {
    return session.name().value_or(session.title());
}

SessionStore::SessionPointer SessionStore::shownSession(const TerminalTab& tab,
                                                        const QString& worktree) const {
    const std::optional<TerminalTab> current = currentTab(worktree);
    if (current && current->id == tab.id)
        if (SessionPointer active = activeSession(worktree)) return active;
    if (tab.lastFocused)
        if (SessionPointer last = session(*tab.lastFocused)) return last;
    const QList<QUuid> ids = tab.tree.ids();
    return ids.isEmpty() ? nullptr : session(ids.first());
}

QList<std::optional<int>> SessionStore::labelNumbers(const QStringList& labels) {
    QList<std::optional<int>> numbers;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Counts the equal labels before this one: for Shell, Build, Shell the result is none,
        // none, 2, so the first of a kind stays bare.
        const int earlier = int(labels.mid(0, i).count(labels[i]));
        numbers.append(earlier ? std::optional(earlier + 1) : std::nullopt);
    }
    return numbers;
}

QString SessionStore::numberedLabel(const TerminalSession& session, const QString& worktree) const {
    QStringList labels;
    std::optional<qsizetype> own;
    for (const TerminalTab& tab : worktreeTabs(worktree)) {
        const SessionPointer shown = shownSession(tab, worktree);
        // A tab that shows no known session is not drawn, so it numbers nothing.
        if (!shown) continue;
        // The size before the append is the index this label is about to get. A session that
        // stands for no tab leaves own empty and keeps its plain label.
        if (shown.get() == &session) own = labels.size();
        labels.append(labelOf(*shown));
    }
    const QString label = labelOf(session);
    if (!own) return label;
    const std::optional<int> number = labelNumbers(labels).at(*own);
    return number ? label + QLatin1Char(' ') + QString::number(*number) : label;
}

} // namespace corvask
