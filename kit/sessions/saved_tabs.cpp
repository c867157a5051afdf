/*
 * Decodes a saved tab layout and merges this instance's sessions and layout with the file's.
 * Sessions are joined three ways, by id, against the base. Layouts have no base, so the known ids
 * decide which of the file's panes are dropped. Both joins only return the bytes to save.
 */
#include "kit/sessions/saved_tabs.h"

#include "kit/sessions/saved_session.h"

#include <QHash>
#include <QJsonDocument>

namespace corvask {

std::optional<QList<PaneTree<QUuid>>> SavedTabs::decodeLayout(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<PaneTree<QUuid>> trees;
    try {
        for (const QJsonValue& value : document.array())
            trees.append(PaneTree<QUuid>::fromJson(value));
    } catch (const Error&) {
        // One malformed tree discards the whole layout, and joinLayout then saves this instance's
        // trees alone.
        return std::nullopt;
    }
    return trees;
}

QByteArray SavedTabs::joinSessions(const QList<SavedSession>& mine, const QList<SavedSession>& base,
                                   const QByteArray& onDisk) {
    const std::optional<QList<SavedSession>> theirs = SavedSession::decodeList(onDisk);
    if (!theirs) return SavedSession::encodeList(mine);
    QHash<QUuid, SavedSession> before, there;
    for (const SavedSession& record : base)
        before.insert(record.id, record);
    for (const SavedSession& record : *theirs)
        there.insert(record.id, record);
    QList<SavedSession> joined;
    QSet<QUuid> held;
    for (const SavedSession& record : mine) {
        held.insert(record.id);
        const auto found = before.constFind(record.id);
        const bool unchanged = found != before.cend() && *found == record;
        // With A and B in the base, B changed here and only C in the file: A is dropped as closed
        // there, B stays as changed here, and the loop below adds C.
        if (there.contains(record.id))
            joined.append(unchanged ? there.value(record.id) : record);
        else if (!unchanged) // closed by the other instance unless changed here since
            joined.append(record);
    }
    // An id in the base but not in `mine` was closed here, so the file's copy must not bring it
    // back, even when it was changed there.
    for (const SavedSession& record : *theirs)
        if (!held.contains(record.id) && !before.contains(record.id)) joined.append(record);
    return SavedSession::encodeList(joined);
}

QByteArray SavedTabs::joinLayout(const QList<PaneTree<QUuid>>& mine, const QSet<QUuid>& known,
                                 const QByteArray& onDisk) {
    QJsonArray joined;
    for (const PaneTree<QUuid>& tree : mine)
        joined.append(tree.toJson());
    for (const PaneTree<QUuid>& tree : decodeLayout(onDisk).value_or(QList<PaneTree<QUuid>>())) {
        std::optional<PaneTree<QUuid>> kept = tree;
        // The ids come from the whole tree while `kept` shrinks; it becomes empty once its last
        // pane goes.
        for (const QUuid& id : tree.ids())
            if (kept && known.contains(id)) kept = kept->removing(id);
        if (kept) joined.append(kept->toJson());
    }
    return QJsonDocument(joined).toJson(QJsonDocument::Compact);
}

} // namespace corvask
