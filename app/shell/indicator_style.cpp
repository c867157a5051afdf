/*
 * Wraps the application's style and adds a thin rim to check boxes and radio buttons on dark
 * palettes, leaving other drawing to the base style.
 */
#include "app/shell/indicator_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace corvask {

// A second call finds the wrapper in place and does nothing. The base style is passed by name, not
// by pointer, because setStyle() destroys the style it replaces.
void IndicatorStyle::install() {
    if (dynamic_cast<IndicatorStyle*>(QApplication::style())) return;
    QApplication::setStyle(new IndicatorStyle(QApplication::style()->name()));
}

void IndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool indicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
    // Lightness runs from 0 to 255: a window colour of #202020 has 32 and gets the rim, #f0f0f0
    // has 240 and does not.
    if (!indicator || option->palette.color(QPalette::Window).lightness() >= 128) return;
    // A focus rim drawn by the base style stays as it is.
    if (option->state & State_HasFocus && option->state & State_KeyboardFocusChange) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    QColor rim = option->palette.color(QPalette::Dark);
    rim.setAlphaF(option->state & State_Enabled ? 0.8f : 0.4f);
    painter->setPen(QPen(rim, 1));
    // Half a pixel inwards centres the one-pixel pen inside the rectangle: a 16-pixel box is
    // outlined from 0.5 to 15.5. The square check box goes in by another half, from 1 to 15.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box);
    else
        painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

} // namespace corvask
