#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QMenu;
class QPainter;
class QWidget;

namespace corvask {

// An item of a section's actions menu.
struct SectionAction {
    QString title;
    bool destructive = false;
    std::function<void()> run;
};

// The header row of a sidebar section: its title (a disclosure button when the section can
// collapse), its count in fixed-width digits and an ellipsis menu of the section's actions.
struct SectionHeader {
    QString title;
    qsizetype count = 0;
    std::optional<bool> expanded; // only for a section that can collapse
    QList<SectionAction> actions;

    // Height with the 12 pt above and 4 pt below.
    static qreal height();

    // "Expanded" or "Collapsed"; empty for a section that cannot collapse.
    QString accessibleValue() const;
    // The title followed by " actions".
    QString menuLabel() const;

    // The title and chevron, which flip the section; null without a binding.
    QRectF disclosureRect(const QRectF& rect) const;
    // The ellipsis; null without actions.
    QRectF menuRect(const QRectF& rect) const;

    // A menu of the actions, destructive ones drawn in the negative colour.
    QMenu* menu(QWidget* parent) const;
    void paint(QPainter* painter, const QRectF& rect, const QWidget* widget) const;
};

} // namespace corvask
