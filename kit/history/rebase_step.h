#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// One line of an interactive rebase plan.
struct RebaseStep {
    // The raw values are git's to-do verbs.
    enum class Action : quint8 { pick, reword, squash, fixup, drop };

    QString hash;
    Action action = Action::pick;
    std::optional<QString> message; // the new full message of a reworded commit

    static QString rawValue(Action action);
    // Absent for any other text.
    static std::optional<Action> actionFromRawValue(const QString& raw);
    // In the order a plan editor offers them.
    static const QList<Action>& allActions();

    friend bool operator==(const RebaseStep&, const RebaseStep&) = default;
};

inline size_t qHash(const RebaseStep& step, size_t seed = 0) {
    return qHashMulti(seed, step.hash, quint8(step.action), step.message.value_or(QString()),
                      step.message.has_value());
}

} // namespace corvask
