/*
 * Measures, draws and hit-tests one reflog row, keeping no state of its own. From the left come
 * the hash and the action chip, at the right the age or, under the pointer, the two action titles;
 * the message gets the room left between. Drawing and hit-testing both take the titles' places
 * from actionRect(), so they agree as long as callers pass the same padded rectangle.
 */
#include "app/views/sheets/reflog_row.h"

#include "app/ui/font.h"
#include "app/ui/tokens.h"
#include "kit/history/relative_time.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace corvask {

namespace {

constexpr int spacing = 10;
constexpr int actionSpacing = 8;
constexpr int verticalPadding = 6;

// These free functions have no class to give a translation context, so it is named here;
// translations are looked up under it.
QString tr(const char* text) {
    return QCoreApplication::translate("ReflogRow", text);
}

QString newBranchTitle() {
    return tr("New Branch…");
}

QString resetTitle() {
    return tr("Reset Here…");
}

// Used by both height() and paint(), so the chip that is drawn fits the height that was measured.
QFont chipFont() {
    QFont font = Font::style(TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

int ReflogRow::height(const QWidget*) {
    const QFontMetrics callout(Font::style(TextStyle::callout));
    const QFontMetrics chip(chipFont());
    // The chip is 2 taller than its text. With a callout height of 16 and a chip text of 13 the
    // row is max(16, 15) + 12 = 28.
    return std::max(callout.height(), chip.height() + 2) + 2 * verticalPadding;
}

// Laid out from the right edge, in the caption font that paint() draws the titles with. right() is
// the last pixel inside, hence the + 1: with right 399 and widths of 60 and 70, reset covers 340
// to 399 and new branch 262 to 331, which leaves 8 between them.
QRect ReflogRow::actionRect(const QRect& rect, Part part, const QWidget*) {
    const QFontMetrics caption(Font::style(TextStyle::caption));
    const int reset = caption.horizontalAdvance(resetTitle());
    const int branch = caption.horizontalAdvance(newBranchTitle());
    const int right = rect.right();
    if (part == Part::resetHere) return {right - reset + 1, rect.top(), reset, rect.height()};
    if (part == Part::newBranch)
        return {right - reset - actionSpacing - branch + 1, rect.top(), branch, rect.height()};
    return {};
}

QString ReflogRow::title(Part part) {
    return part == Part::resetHere ? resetTitle() : part == Part::newBranch ? newBranchTitle() : QString();
}

ReflogRow::Part ReflogRow::hit(const QRect& rect, const QPoint& point, const QWidget* widget) {
    // Each title can be hit 3 pixels beyond either side. With 8 between the titles, 2 stay neutral
    // and the areas never overlap.
    for (Part part : {Part::newBranch, Part::resetHere})
        if (actionRect(rect, part, widget).adjusted(-3, 0, 3, 0).contains(point)) return part;
    return Part::none;
}

void ReflogRow::paint(QPainter& painter, const QRect& rect, const ReflogEntry& entry, bool hovering,
                      bool canReset, const QWidget* widget) {
    // The caller goes on painting with the same painter, so font, pen, brush and antialiasing are
    // put back at the end.
    painter.save();
    const QRect inner = rect.adjusted(0, verticalPadding, 0, -verticalPadding);
    int x = inner.left();

    painter.setFont(Font::codeSmall());
    painter.setPen(Tokens::color(Color::inkTertiary, widget));
    const QString hash = shortHash(entry);
    const int hashWidth = painter.fontMetrics().horizontalAdvance(hash);
    painter.drawText(QRect(x, inner.top(), hashWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     hash);
    x += hashWidth + spacing;

    // The chip keeps its whole text.
    const QFont chip = chipFont();
    const QFontMetrics chipMetrics(chip);
    // The text is centred, so the extra 12 gives it 6 on each side. Half the height as corner
    // radius makes the ends round.
    const QRect chipRect(x, inner.center().y() - (chipMetrics.height() + 2) / 2,
                         chipMetrics.horizontalAdvance(entry.action) + 12, chipMetrics.height() + 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::color(Color::chip, widget));
    painter.drawRoundedRect(chipRect, chipRect.height() / 2.0, chipRect.height() / 2.0);
    painter.setFont(chip);
    painter.setPen(Tokens::color(Color::inkSecondary, widget));
    painter.drawText(chipRect, Qt::AlignCenter, entry.action);
    x = chipRect.right() + 1 + spacing;

    // The right side: the age, or the actions.
    const QFont caption = Font::style(TextStyle::caption);
    painter.setFont(caption);
    // Becomes the left edge of whatever is drawn at the right, which is where the message has to
    // stop.
    int rightStart = inner.right();
    if (hovering) {
        const QRect branch = actionRect(inner, Part::newBranch, widget);
        const QRect reset = actionRect(inner, Part::resetHere, widget);
        painter.setPen(Tokens::color(Color::accent, widget));
        painter.drawText(branch, Qt::AlignVCenter | Qt::AlignLeft, newBranchTitle());
        // A reset that is not allowed keeps its place and is merely greyed, so the other title
        // does not move.
        painter.setPen(Tokens::color(canReset ? Color::accent : Color::inkTertiary, widget));
        painter.drawText(reset, Qt::AlignVCenter | Qt::AlignLeft, resetTitle());
        rightStart = branch.left();
    } else {
        const QString age = RelativeTime::string(entry.date, QDateTime::currentDateTime(), QLocale());
        const int width = painter.fontMetrics().horizontalAdvance(age);
        painter.setPen(Tokens::color(Color::inkTertiary, widget));
        painter.drawText(QRect(inner.right() - width + 1, inner.top(), width, inner.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, age);
        rightStart = inner.right() - width + 1;
    }

    const QFont callout = Font::style(TextStyle::callout);
    painter.setFont(callout);
    painter.setPen(Tokens::color(Color::ink, widget));
    // Keeps 8 clear before the right side. With x at 150 and the right side starting at 262, the
    // message gets 104 and is elided to that; with no room left it is not drawn.
    const int room = rightStart - 8 - x;
    if (room > 0)
        painter.drawText(QRect(x, inner.top(), room, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(entry.message, Qt::ElideRight, room));
    painter.restore();
}

} // namespace corvask
