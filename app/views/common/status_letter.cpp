/*
 * Maps a single diff status to a letter, a word and a colour, paints the letter, and formats added
 * and removed line counts as text. The functions are stateless, and paint() gets its content from
 * letter() and color().
 */
#include "app/views/common/status_letter.h"

#include "app/ui/font.h"

#include <QPainter>

namespace corvask {

namespace StatusLetter {

QString letter(FileDiff::Status status) {
    switch (status) {
    case FileDiff::Status::modified:
        return QStringLiteral("M");
    case FileDiff::Status::added:
        return QStringLiteral("A");
    case FileDiff::Status::deleted:
        return QStringLiteral("D");
    case FileDiff::Status::renamed:
        return QStringLiteral("R");
    case FileDiff::Status::copied:
        return QStringLiteral("C");
    }
    // A value outside the enumerators gives an empty string here, while word() answers "Modified"
    // for it.
    return {};
}

QString word(FileDiff::Status status) {
    switch (status) {
    case FileDiff::Status::modified:
        // Leaves the switch for the shared return at the end, which also serves values outside the
        // enumerators.
        break;
    case FileDiff::Status::added:
        return QStringLiteral("Added");
    case FileDiff::Status::deleted:
        return QStringLiteral("Deleted");
    case FileDiff::Status::renamed:
        return QStringLiteral("Renamed");
    case FileDiff::Status::copied:
        return QStringLiteral("Copied");
    }
    return QStringLiteral("Modified");
}

Color color(FileDiff::Status status) {
    switch (status) {
    case FileDiff::Status::added:
        return Color::positive;
    case FileDiff::Status::deleted:
        return Color::negative;
    // Modified, renamed and copied share the neutral ink; StatusBadge differs by giving renames
    // and copies the accent colour.
    default:
        return Color::inkSecondary;
    }
}

// The painter's font and pen stay changed after the call, since nothing is saved or restored here.
void paint(QPainter* painter, const QRectF& rect, FileDiff::Status status, bool dark) {
    QFont font = Font::codeSmall();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Tokens::color(color(status), dark));
    painter->drawText(rect, Qt::AlignCenter, letter(status));
}

} // namespace StatusLetter

namespace LineCounts {

QString added(int count) {
    return QLatin1Char('+') + QString::number(count);
}

QString removed(int count) {
    return QStringLiteral(" \u2212") + QString::number(count);
}

QString text(int addedCount, int removedCount) {
    return added(addedCount) + removed(removedCount);
}

} // namespace LineCounts

} // namespace corvask
