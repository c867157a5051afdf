/*
 * Paints a sample of the terminal's look: lines of coloured text above two rows of eight ANSI
 * swatches, on a rounded backdrop. Font, scale and colours are read from the TerminalLook whenever
 * they are needed, so a change of look only has to ask for a new layout and a repaint. The height
 * of the text places the swatches under it, and painting and tooltips share the same swatch
 * geometry. The look is held by reference and must outlive the widget.
 */
#include "app/terminal/terminal_preview.h"

#include "app/terminal/terminal_font.h"
#include "app/terminal/terminal_look.h"
#include "app/ui/tokens.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace corvask {

namespace {

constexpr qreal inset = 12;
constexpr qreal partSpacing = 10;
constexpr qreal lineSpacing = 2;
constexpr qreal swatchHeight = 16;
constexpr qreal swatchSpacing = 4;
constexpr qreal swatchRadius = 3;
constexpr qreal cornerRadius = 6;
// Lies outside the palette's indices, so it must be tested for before a piece's colour is used as
// one.
constexpr int foreground = -1;

QColor qColor(const RGB& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

} // namespace

TerminalPreview::TerminalPreview(TerminalLook& look, QWidget* parent) : QWidget(parent), m_look(look) {
    setObjectName(QStringLiteral("terminalPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height hint follows the font and its size, hence the new layout; a change of colours
    // alone still needs the repaint.
    auto changed = [this] {
        updateGeometry();
        update();
    };
    connect(&look, &TerminalLook::styleChanged, this, changed);
    connect(&look, &TerminalLook::sizeDeltaChanged, this, changed);
    connect(&look, &TerminalLook::sourceChanged, this, changed);
}

const QList<QList<TerminalPreview::Piece>>& TerminalPreview::lines() {
    static const QList<QList<Piece>> all = {
        {{QStringLiteral("~/corvask"), 2},
         {QStringLiteral(" $ "), foreground},
         {QStringLiteral("git status"), foreground}},
        {{QStringLiteral("M "), 1}, {QStringLiteral("app/terminal/look.cpp"), foreground}},
        {{QStringLiteral("Opus"), 6},
         {QStringLiteral("  5h:["), 5},
         {QStringLiteral("\u2588\u2588\u2588   "), 5},
         {QStringLiteral("] 42%"), 5}},
    };
    return all;
}

TerminalColors TerminalPreview::colors() const {
    return m_look.colors(Tokens::isDark(this));
}

QFont TerminalPreview::terminalFont() const {
    return m_look.font();
}

qreal TerminalPreview::fontScale() const {
    return TerminalFont::scaleOf(terminalFont(), m_look.fontSize());
}

int TerminalPreview::textHeight() const {
    const qreal line = QFontMetricsF(terminalFont()).height() * fontScale();
    // Gaps lie only between lines: three lines of 17.3 give 51.9 + 4 = 55.9, rounded up to 56.
    return int(std::ceil(lines().size() * line + (lines().size() - 1) * lineSpacing));
}

QSize TerminalPreview::sizeHint() const {
    // With a text height of 56 this is 24 + 56 + 10 + 32 + 4 = 126; the fixed vertical policy
    // holds the widget to it.
    const qreal height = 2 * inset + textHeight() + partSpacing + 2 * swatchHeight + swatchSpacing;
    return {200, int(std::ceil(height))};
}

QRectF TerminalPreview::swatchRect(int index) const {
    const qreal rowWidth = width() - 2 * inset;
    // Eight swatches leave seven gaps: a width of 304 gives a row of 280 and swatches of (280 -
    // 28) / 8 = 31.5.
    const qreal swatchWidth = (rowWidth - 7 * swatchSpacing) / 8;
    const int row = index / 8;
    const int column = index % 8;
    const qreal top = inset + textHeight() + partSpacing + row * (swatchHeight + swatchSpacing);
    return {inset + column * (swatchWidth + swatchSpacing), top, swatchWidth, swatchHeight};
}

QString TerminalPreview::swatchToolTip(int index, const TerminalColors& colors) {
    return QStringLiteral("ANSI %1: %2").arg(index).arg(colors.ansi[size_t(index)].hexText());
}

void TerminalPreview::paintEvent(QPaintEvent*) {
    const TerminalColors palette = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath backdrop;
    // Moved in by half a pixel so that the outline, one wide and centred on the path, is not cut
    // off at the widget's edge.
    backdrop.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(backdrop, qColor(palette.background));
    // A sample as light as the window around it still shows where it ends.
    painter.strokePath(backdrop, QPen(Tokens::color(Color::hairline, this), 1));

    const QFont font = terminalFont();
    const QFontMetricsF metrics(font);
    const qreal scale = fontScale();
    painter.save();
    // Translating before scaling keeps the inset in widget units; from here on the text is laid
    // out in the font's unscaled metrics.
    painter.translate(inset, inset);
    painter.scale(scale, scale);
    painter.setFont(font);
    qreal baseline = metrics.ascent();
    for (const QList<Piece>& line : lines()) {
        qreal x = 0;
        for (const Piece& piece : line) {
            painter.setPen(
                qColor(piece.color == foreground ? palette.foreground : palette.ansi[size_t(piece.color)]));
            painter.drawText(QPointF(x, baseline), piece.text);
            x += metrics.horizontalAdvance(piece.text);
        }
        // The painter scales this gap too, so it is divided first: at a scale of 1.25, 1.6 shows
        // as 2, as textHeight() counts it.
        baseline += metrics.height() + lineSpacing / scale;
    }
    painter.restore();

    // Without this the pen of the last piece of text would outline the swatches.
    painter.setPen(Qt::NoPen);
    for (int index = 0; index < 16; ++index) {
        painter.setBrush(qColor(palette.ansi[size_t(index)]));
        painter.drawRoundedRect(swatchRect(index), swatchRadius, swatchRadius);
    }
}

bool TerminalPreview::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int index = 0; index < 16; ++index) {
            if (swatchRect(index).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), swatchToolTip(index, colors()), this,
                                   swatchRect(index).toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        // Between swatches the ignored event goes on to the parent, which may show a tooltip of
        // its own.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace corvask
