/*
 * Reads and writes a repository's sessions and tab layout through the preferences, and holds the
 * focus, tab order and rename operations. restore fills m_seen with the records it read and save
 * adds those it writes, so a later save can tell the ids known here from those another instance
 * added. focus changes only the selection, which is not part of what save writes, so it does not
 * save.
 */
#include "app/model/preferences.h"
#include "app/sessions/session_store.h"
#include "kit/sessions/saved_tabs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalBlocker>

#include <algorithm>

namespace corvask {

void SessionStore::restore() {
    const Preferences& preferences = Preferences::shared();
    const std::optional<QList<Saved>> records = Saved::decodeList(preferences.savedSessions(m_root));
    // When the records cannot be decoded, nothing is restored, the layout included.
    if (!records) return;
    QList<QUuid> ids;
    for (const Saved& record : *records) {
        m_seen.insert(record.id, record);
        // The saved id is kept, since the panes of the saved layout name their sessions by it.
        const SessionPointer made =
            makeSession(record.kind, record.worktree, record.conversation, record.name, record.id);
        // Held again, with its banner, once the session runs; typed when it is ready.
        if (record.pending) {
            // Unheard: the store saves on a change, and its tabs are not back yet.
            const QSignalBlocker quiet(made.get());
            made->setPending(record.pending);
            made->carryNotes(*record.pending, record.pendingNotes);
        }
        ids.append(record.id);
    }
    // A layout that cannot be decoded counts as empty; reconciled still gets every restored id.
    const QList<PaneTree<QUuid>> saved =
        SavedTabs::decodeLayout(preferences.sessionLayout(m_root)).value_or(QList<PaneTree<QUuid>>());
    for (const PaneTree<QUuid>& tree : PaneTree<QUuid>::reconciled(saved, ids))
        m_tabs.push_back(TerminalTab{QUuid::createUuid(), tree, std::nullopt, std::nullopt});
    Q_EMIT tabsChanged();
    if (!preferences.startRestoredShells()) return;
    for (const SessionPointer& restored : std::as_const(m_sessions))
        if (restored->kind() == SessionKind::shell) restored->start(false);
}

void SessionStore::save() {
    QList<Saved> records;
    QList<PaneTree<QUuid>> trees;
    QJsonArray layout;
    for (const TerminalTab& tab : m_tabs) {
        // Records follow tab and pane order; a session in no tab is not written.
        for (const QUuid& id : tab.tree.ids())
            if (const SessionPointer saved = session(id))
                records.append(Saved{id, saved->kind(), saved->worktree(), saved->conversation(),
                                     saved->name(), saved->pending(), saved->pendingNotes()});
        trees.append(tab.tree);
        layout.append(tab.tree.toJson());
    }
    // Another instance on this home may have saved the repository's sessions meanwhile: the file's
    // lists are joined with these when they are written.
    const QList<Saved> base = m_seen.values();
    // Holds the ids of sessions closed here too, as m_seen keeps them after their tab is gone.
    QSet<QUuid> known;
    for (const Saved& record : base)
        known.insert(record.id);
    for (const Saved& record : std::as_const(records)) {
        known.insert(record.id);
        m_seen.insert(record.id, record);
    }
    Preferences& preferences = Preferences::shared();
    preferences.setSavedSessions(m_root, Saved::encodeList(records), [records, base](const QVariant& onDisk) {
        return QVariant(SavedTabs::joinSessions(records, base, onDisk.toByteArray()));
    });
    preferences.setSessionLayout(
        m_root, QJsonDocument(layout).toJson(QJsonDocument::Compact), [trees, known](const QVariant& onDisk) {
            return QVariant(SavedTabs::joinLayout(trees, known, onDisk.toByteArray()));
        });
}

void SessionStore::focus(const TerminalSession& focused) {
    const std::optional<int> index = tabIndex(focused.id());
    if (!index) return;
    const QList<QUuid> panes = m_tabs[static_cast<size_t>(*index)].tree.ids();
    QHash<QString, QUuid> selection = m_selected;
    // Every worktree whose selection lies in this tab follows the focus. Worktrees showing another
    // tab are left alone, except the session's own, which selects it in any case.
    for (auto entry = selection.begin(); entry != selection.end(); ++entry)
        if (panes.contains(*entry)) *entry = focused.id();
    if (focused.worktree()) selection.insert(*focused.worktree(), focused.id());
    setSelected(selection);
}

void SessionStore::moveTab(const QUuid& dragged, const QUuid& target, const QString& worktree) {
    if (dragged == target) return;
    const std::vector<TerminalTab> shown = worktreeTabs(worktree);
    QList<QUuid> order;
    for (const TerminalTab& tab : shown)
        order.append(tab.id);
    const qsizetype from = order.indexOf(dragged);
    const qsizetype to = order.indexOf(target);
    if (from < 0 || to < 0) return;
    order.removeAt(from);
    // The index is the target's from before the removal, so a tab dragged right lands after the
    // target and one dragged left before it: in A, B, C, dragging A onto C gives B, C, A, and C
    // onto A gives C, A, B.
    order.insert(to, dragged);

    // The shown tabs take back exactly the places they held; other worktrees' tabs stay where they are.
    std::vector<size_t> places;
    for (size_t place = 0; place < m_tabs.size(); ++place)
        if (std::any_of(shown.begin(), shown.end(),
                        [&](const TerminalTab& tab) { return tab.id == m_tabs[place].id; }))
            places.push_back(place);
    // With A, X, B stored and only A and B shown, places is 0, 2, and swapping the two gives B, X,
    // A. Reading from shown, a copy, keeps the overwritten entries available.
    for (size_t i = 0; i < places.size(); ++i)
        m_tabs[places[i]] = *std::find_if(shown.begin(), shown.end(), [&](const TerminalTab& tab) {
            return tab.id == order[qsizetype(i)];
        });
    Q_EMIT tabsChanged();
    save();
}

void SessionStore::shiftTab(const QUuid& tab, int offset, const QString& worktree) {
    const std::vector<TerminalTab> shown = worktreeTabs(worktree);
    const auto found =
        std::find_if(shown.begin(), shown.end(), [&](const TerminalTab& t) { return t.id == tab; });
    if (found == shown.end()) return;
    const qsizetype target = (found - shown.begin()) + offset;
    // No wrapping: a move past either end does nothing.
    if (target < 0 || target >= qsizetype(shown.size())) return;
    moveTab(tab, shown[size_t(target)].id, worktree);
}

void SessionStore::rename(TerminalSession& renamed, const QString& name) {
    const QString trimmed = name.trimmed();
    // A name of nothing but spaces clears it, and the label falls back to the terminal title.
    renamed.setName(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    save();
}

} // namespace corvask
