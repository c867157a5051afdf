#include "kit/history/rebase_step.h"

#include <QList>

namespace corvask {

QString RebaseStep::rawValue(Action action) {
    switch (action) {
    case Action::pick:
        return QStringLiteral("pick");
    case Action::reword:
        return QStringLiteral("reword");
    case Action::squash:
        return QStringLiteral("squash");
    case Action::fixup:
        return QStringLiteral("fixup");
    case Action::drop:
        return QStringLiteral("drop");
    }
    return {};
}

std::optional<RebaseStep::Action> RebaseStep::actionFromRawValue(const QString& raw) {
    for (const Action action : allActions())
        if (rawValue(action) == raw) return action;
    return std::nullopt;
}

const QList<RebaseStep::Action>& RebaseStep::allActions() {
    static const QList<Action> actions{Action::pick, Action::reword, Action::squash, Action::fixup,
                                       Action::drop};
    return actions;
}

} // namespace corvask
