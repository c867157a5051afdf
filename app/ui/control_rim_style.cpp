#include "app/ui/control_rim_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace corvask {

void ControlRimStyle::install() {
    if (dynamic_cast<ControlRimStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ControlRimStyle(QApplication::style()->name()));
}

void ControlRimStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool rimmed =
        element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton || element == PE_FrameLineEdit;
    if (!rimmed || option->palette.color(QPalette::Window).lightness() >= 128) return;
    const bool focused = option->state & State_HasFocus &&
                         (element == PE_FrameLineEdit || option->state & State_KeyboardFocusChange);
    // A text field's focus rim shows well; a focused box's is as dark as the rest, so it gets the accent.
    if (focused && element == PE_FrameLineEdit) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    QColor rim = option->palette.color(focused ? QPalette::Highlight : QPalette::Dark);
    if (!focused) rim.setAlphaF(option->state & State_Enabled ? 0.8f : 0.4f);
    painter->setPen(QPen(rim, 1));
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box);
    else if (element == PE_IndicatorCheckBox)
        painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    else
        painter->drawRoundedRect(box, 2, 2);
    painter->restore();
}

} // namespace corvask
