#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>

namespace corvask {

// One line of the switcher: a running session or a recent repository, the section it is listed
// under and the texts it shows.
struct SwitcherRow {
    // What choosing the row opens, and the row's identity in the list.
    struct Target {
        enum class Kind { session, repository };
        Kind kind = Kind::session;
        QUuid session;
        QUrl repository;

        static Target forSession(const QUuid& id) { return {Kind::session, id, {}}; }
        static Target forRepository(const QUrl& url) { return {Kind::repository, {}, url}; }
        bool operator==(const Target&) const = default;
    };

    // In the order of the sections.
    enum class Group { needsYou, working, other, repositories };
    static constexpr std::array<Group, 4> allGroups = {Group::needsYou, Group::working, Group::other,
                                                       Group::repositories};
    // "Needs you", "Working", "Other sessions", "Repositories".
    static QString groupTitle(Group group);

    Target target;
    Group group = Group::other;
    QString title;
    QString detail;
    QString symbol;
    std::optional<QString> status;
    bool isUrgent = false;

    bool operator==(const SwitcherRow&) const = default;
};

} // namespace corvask

Q_DECLARE_METATYPE(corvask::SwitcherRow::Target)
Q_DECLARE_METATYPE(corvask::SwitcherRow)
