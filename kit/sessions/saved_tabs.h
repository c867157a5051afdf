#pragma once

#include "kit/sessions/pane_tree.h"
#include "kit/sessions/saved_session.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QUuid>
#include <optional>

namespace corvask {

// One repository's saved tab layout, and the joins of its saved sessions and tab layout as this instance
// of the program saves them with what another instance saved meanwhile (the values in the file).
namespace SavedTabs {
// The layout as saved: a JSON array of pane trees of session ids; nothing when it does not decode.
std::optional<QList<PaneTree<QUuid>>> decodeLayout(const QByteArray& data);
// The session list to save, from this instance's records (`mine`), the records as this instance last
// read or wrote them (`base`, those it closed since included) and the file's list, encoded. A session
// is taken by its id: the state one side left as in the base takes the other's, so a session added or
// changed on either side is kept, and one closed on either side is gone; this instance's sessions come
// first, in its order. A file's list that does not decode adds nothing.
QByteArray joinSessions(const QList<SavedSession>& mine, const QList<SavedSession>& base,
                        const QByteArray& onDisk);
// The layout to save: this instance's trees, then the file's without the sessions this instance holds
// or held (`known`); a pane whose session the list lacks is dropped when the tabs are restored.
QByteArray joinLayout(const QList<PaneTree<QUuid>>& mine, const QSet<QUuid>& known, const QByteArray& onDisk);
} // namespace SavedTabs

} // namespace corvask
