/*
 * Writes a window's area and maximised flag as JSON, reads them back, and fits a kept area onto
 * the screens there are now.
 */
#include "app/shell/window_place.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvask {

namespace {

// Multiplied in 64 bits so that large sides cannot overflow an int.
qint64 area(const QRect& rect) {
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

} // namespace

QByteArray WindowPlace::data() const {
    const QJsonObject object{{QStringLiteral("x"), normal.x()},
                             {QStringLiteral("y"), normal.y()},
                             {QStringLiteral("width"), normal.width()},
                             {QStringLiteral("height"), normal.height()},
                             {QStringLiteral("maximised"), maximised}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<WindowPlace> WindowPlace::fromData(const QByteArray& data) {
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    // Damaged data parses to an empty object and fails here. A missing maximised flag is let
    // through and reads as false.
    for (const char* name : {"x", "y", "width", "height"})
        if (!object.value(QLatin1String(name)).isDouble()) return std::nullopt;
    const QRect normal(object.value(QStringLiteral("x")).toInt(), object.value(QStringLiteral("y")).toInt(),
                       object.value(QStringLiteral("width")).toInt(),
                       object.value(QStringLiteral("height")).toInt());
    if (normal.isEmpty()) return std::nullopt;
    return WindowPlace{normal, object.value(QStringLiteral("maximised")).toBool()};
}

QRect WindowPlace::fitted(const QList<QRect>& screens, int titleRoom, QSize least) const {
    if (screens.isEmpty()) return normal;
    const QRect* best = &screens.first();
    for (const QRect& screen : screens) {
        if (screen.contains(normal)) return normal;
        // Strictly greater, so a tie keeps the earlier screen.
        if (area(screen & normal) > area(*best & normal)) best = &screen;
    }
    const QRect room = best->adjusted(0, titleRoom, 0, 0);
    // The least size is applied last and so wins over the room.
    QRect placed(normal.topLeft(), normal.size().boundedTo(room.size()).expandedTo(least));
    // QRect::right() is left plus width minus 1, hence the 1: in a room from 0 to 1919, a width of
    // 800 may start at 1120 at most. An area wider than the room starts at its left edge.
    placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() - placed.width() + 1)));
    placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() - placed.height() + 1)));
    return placed;
}

} // namespace corvask
