#pragma once

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace corvask::testing {

// A widget's children as a screen reader meets them: each child's name, and the child itself.
inline QAccessibleInterface* accessibleOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

inline QStringList accessibleNames(QObject* object, QAccessible::Role role = QAccessible::NoRole) {
    QStringList names;
    QAccessibleInterface* parent = accessibleOf(object);
    for (int index = 0; parent && index < parent->childCount(); ++index) {
        QAccessibleInterface* child = parent->child(index);
        if (child && (role == QAccessible::NoRole || child->role() == role))
            names.append(child->text(QAccessible::Name));
    }
    return names;
}

// The first child whose name starts with the text; null when none does.
inline QAccessibleInterface* accessibleChild(QObject* object, const QString& nameStart) {
    QAccessibleInterface* parent = accessibleOf(object);
    for (int index = 0; parent && index < parent->childCount(); ++index) {
        QAccessibleInterface* child = parent->child(index);
        if (child && child->text(QAccessible::Name).startsWith(nameStart)) return child;
    }
    return nullptr;
}

} // namespace corvask::testing
