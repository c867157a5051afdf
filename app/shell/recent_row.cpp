/*
 * Paints one recent folder as a single button and reports what the user does with it. The path is
 * kept as it was given, and name() and location() derive the two lines of text from it at each
 * use. A click or Return ends in the base class's clicked(), the menu in removeRequested() with
 * the unchanged path; acting on either is left to the receiver.
 */
#include "app/shell/recent_row.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "kit/review/abbreviating_home.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace corvask {

namespace {
constexpr int sidePadding = 8;
constexpr int iconWidth = 16;
constexpr int spacing = 12;

// Trailing slashes would leave fileName() empty. A lone "/" is kept: "/srv/app//" becomes
// "/srv/app", and "//" becomes "/".
QString trimmed(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

RecentRow::RecentRow(const QString& url, QWidget* parent) : QAbstractButton(parent), m_url(url) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QDir::toNativeSeparators(url));
    setAccessibleName(name());
    setAccessibleDescription(location());
}

QString RecentRow::name() const {
    const QString path = trimmed(m_url);
    const QString last = QFileInfo(path).fileName();
    // Only a path without a last component, such as "/", is shown whole.
    return last.isEmpty() ? path : last;
}

QString RecentRow::location() const {
    // For "/home/me/src/app" the parent is "/home/me/src", shown as "~/src" when "/home/me" is the
    // home folder.
    const QString parent = QFileInfo(trimmed(m_url)).path();
    return abbreviatingHome(parent, QDir::homePath());
}

QSize RecentRow::sizeHint() const {
    return {320, rowHeight};
}

QSize RecentRow::minimumSizeHint() const {
    return {120, rowHeight};
}

void RecentRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tertiary = Tokens::color(Color::inkTertiary, this);

    // Keyboard focus shares the hover fill; a pressed row takes the selection fill even under the
    // pointer.
    if (m_hovering || isDown() || hasFocus()) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(background, Tokens::color(isDown() ? Color::selectionFill : Color::hoverFill, this));
    }

    int x = sidePadding;
    Symbols::paint(&painter, QRectF(x, (height() - iconWidth) / 2.0, iconWidth, iconWidth),
                   QStringLiteral("folder"), tertiary);
    x += iconWidth + spacing;
    // x is 8 + 16 + 12 = 36 here, so a row 320 wide leaves 276 for text. The clamp covers a row
    // narrower than its icon and padding.
    const int textWidth = std::max(0, width() - x - sidePadding);

    const QFont body = Font::style(TextStyle::body);
    const QFont caption = Font::style(TextStyle::caption);
    const QFontMetrics bodyMetrics(body);
    const QFontMetrics captionMetrics(caption);
    // The two lines and the 2 pixels between them are centred as one block: heights 18 and 14 make
    // 34, which puts top at 5 in a row of 44.
    const int textHeight = bodyMetrics.height() + 2 + captionMetrics.height();
    const int top = (height() - textHeight) / 2;

    painter.setFont(body);
    painter.setPen(Tokens::color(Color::ink, this));
    painter.drawText(QRect(x, top, textWidth, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     bodyMetrics.elidedText(name(), Qt::ElideRight, textWidth));
    painter.setFont(caption);
    painter.setPen(tertiary);
    // Cut in the middle, so that both the start of the path and its last folder stay readable.
    painter.drawText(QRect(x, top + bodyMetrics.height() + 2, textWidth, captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(location(), Qt::ElideMiddle, textWidth));
}

void RecentRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RecentRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RecentRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const QString url = m_url;
    menu.addAction(QStringLiteral("Remove from Recent"), this, [this, url] { Q_EMIT removeRequested(url); });
    menu.exec(event->globalPos());
}

void RecentRow::keyPressEvent(QKeyEvent* event) {
    // A row of a list opens on Return too; the button answers Space itself.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Enter on the keypad carries KeypadModifier, which is therefore ignored, while Ctrl+Return
    // and the like go to the base class. Leaving out auto-repeat keeps a held key from clicking
    // again and again.
    if (plain && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace corvask
