/*
 * Translates rebase actions to git's to-do verbs and back through one table, so both directions
 * agree, and lists the actions in a fixed order.
 */
#include "kit/history/rebase_step.h"

#include "kit/enum_names.h"

#include <QList>

namespace corvask {

namespace {
using Action = RebaseStep::Action;

// A new action needs a row here and an entry in allActions; neither list is derived from the enum.
constexpr EnumName<Action> actionNames[] = {
    {Action::pick, u"pick"},   {Action::reword, u"reword"}, {Action::squash, u"squash"},
    {Action::fixup, u"fixup"}, {Action::drop, u"drop"},
};
} // namespace

QString RebaseStep::rawValue(Action action) {
    return EnumNames::name(actionNames, action);
}

std::optional<RebaseStep::Action> RebaseStep::actionFromRawValue(const QString& raw) {
    return EnumNames::value(actionNames, raw);
}

const QList<RebaseStep::Action>& RebaseStep::allActions() {
    static const QList<Action> actions{Action::pick, Action::reword, Action::squash, Action::fixup,
                                       Action::drop};
    return actions;
}

} // namespace corvask
