/*
 * Paints the bar along the bottom of the switcher card: the mark, the name and the hot key from
 * the left, the key hints from the right. The setters store what to show and ask for a repaint.
 * Without a current row the hints are left out.
 */
#include "app/switcher/switcher_footer.h"

#include "app/switcher/backdrop.h"
#include "app/ui/font.h"
#include "app/ui/key_chords.h"
#include "app/ui/keycap.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace corvask {

namespace {
constexpr qreal margin = 16, spacing = 8, afterFirstKey = 6, markSize = 11;
const QString returnKey = QStringLiteral("\u21a9");

QString openHint(const SwitcherRow& row) {
    return row.group == SwitcherRow::Group::repositories ? QObject::tr("Open Repository")
                                                         : QObject::tr("Open Session");
}
} // namespace

SwitcherFooter::SwitcherFooter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("switcherFooter"));
    setFixedHeight(barHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SwitcherFooter::setHotKey(const std::optional<QString>& hotKey) {
    m_hotKey = hotKey;
    update();
}

void SwitcherFooter::setCurrentRow(const std::optional<SwitcherRow>& row) {
    if (row == m_row) return;
    m_row = row;
    update();
}

// A key sequence needs a key to be written as text, so the modifiers borrow A, whose one letter is
// then cut off: Ctrl+A becomes Ctrl+ with the return sign after it. The action must have at least
// one chord, as the first is taken untested.
QString SwitcherFooter::newSessionKey() {
    const QKeyCombination chord = KeyChords::keys(ActionId::switcherNewSession)[0];
    const QString modifiers =
        QKeySequence(chord.keyboardModifiers() | Qt::Key_A).toString(QKeySequence::NativeText);
    return modifiers.left(modifiers.size() - 1) + returnKey;
}

// Lists the texts that paintEvent draws, under the same conditions, so the two must change
// together. Here the hints run from left to right.
QStringList SwitcherFooter::items() const {
    QStringList shown = {QStringLiteral("corvask")};
    if (m_hotKey) shown << *m_hotKey;
    if (m_row) shown << tr("New Session") << newSessionKey() << openHint(*m_row) << returnKey;
    return shown;
}

void SwitcherFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar is the bottom of the rounded card: its lower corners follow the card's.
    const qreal r = Backdrop::radius;
    QPainterPath bar;
    bar.moveTo(0, 0);
    bar.lineTo(width(), 0);
    bar.lineTo(width(), height() - r);
    // Qt measures angles anticlockwise from three o'clock, so a sweep of -90 from 0 runs clockwise
    // from the right edge to the bottom, and the next arc goes from 270 at the bottom to the left
    // edge.
    bar.arcTo(QRectF(width() - 2 * r, height() - 2 * r, 2 * r, 2 * r), 0, -90);
    bar.lineTo(r, height());
    bar.arcTo(QRectF(0, height() - 2 * r, 2 * r, 2 * r), 270, -90);
    bar.closeSubpath();
    painter.fillPath(bar, QColor(0, 0, 0, qRound(255 * 0.12)));
    const qreal middle = height() / 2.0;

    qreal x = margin;
    Symbols::paint(&painter, QRectF(x, middle - markSize / 2, markSize, markSize), QStringLiteral("sparkle"),
                   Tokens::color(Color::note, this), SymbolWeight::semibold);
    x += markSize + spacing;
    // Draws the words centred in the bar's height from the given left edge and returns their
    // width, so that the caller can move on. The extra pixel gives the text room for rounding.
    const auto text = [&](qreal left, const QString& words, const QFont& font, Color color) {
        painter.setFont(font);
        painter.setPen(Tokens::color(color, this));
        const qreal width = QFontMetricsF(font).horizontalAdvance(words);
        painter.drawText(QRectF(left, 0, width + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, words);
        return width;
    };
    x += text(x, QStringLiteral("corvask"), Font::sized(12, QFont::Medium), Color::inkSecondary) + spacing;
    if (m_hotKey) text(x, *m_hotKey, Font::sized(12), Color::inkTertiary);
    if (!m_row) return;

    // The hints sit at the right edge; lay them out from there.
    const QString newKey = newSessionKey();
    const QString open = openHint(*m_row);
    const QFont plain = Font::sized(12), strong = Font::sized(12, QFont::Medium);
    constexpr Keycap::Look soft = Keycap::Look::soft;
    const qreal returnWidth = Keycap::size(returnKey, soft).width();
    const qreal openWidth = QFontMetricsF(strong).horizontalAdvance(open);
    const qreal newKeyWidth = Keycap::size(newKey, soft).width();
    const qreal newWidth = QFontMetricsF(plain).horizontalAdvance(tr("New Session"));
    // From here right is the left edge of the last thing drawn; each step subtracts the gap and
    // the next width before drawing. With a bar 600 wide and a return key 22 wide, the key starts
    // at 600 - 16 - 22 = 562.
    qreal right = width() - margin;
    const auto keyTop = [&](const QString& key) { return middle - Keycap::size(key, soft).height() / 2; };
    right -= returnWidth;
    Keycap::paint(&painter, QPointF(right, keyTop(returnKey)), returnKey, this, soft);
    right -= spacing + openWidth;
    text(right, open, strong, Color::ink);
    // The extra 6 makes the gap after this key 14, which sets the two hints apart, while a text
    // and its own key stay 8 apart.
    right -= spacing + afterFirstKey + newKeyWidth;
    Keycap::paint(&painter, QPointF(right, keyTop(newKey)), newKey, this, soft);
    right -= spacing + newWidth;
    text(right, tr("New Session"), plain, Color::inkTertiary);
}

} // namespace corvask
