#include "app/ui/control_rim_style.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>

namespace corvask {

void ControlRimStyle::install() {
    if (dynamic_cast<ControlRimStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ControlRimStyle(QApplication::style()->name()));
}

namespace {

// A field that takes several lines of typing: its frame is a plain panel, which Fusion draws as dark
// as a line edit's rim.
bool isTypingArea(const QWidget* widget) {
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
        return !text->isReadOnly() && text->frameShape() == QFrame::StyledPanel;
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly() && text->frameShape() == QFrame::StyledPanel;
    return false;
}

} // namespace

void ControlRimStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool typingArea = element == PE_Frame && isTypingArea(widget);
    const bool rimmed = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton ||
                        element == PE_FrameLineEdit || typingArea;
    if (!rimmed || option->palette.color(QPalette::Window).lightness() >= 128) return;
    // A typing area's frame is not drawn again when the focus comes or goes, so its rim stays plain.
    const bool focused = !typingArea && option->state & State_HasFocus &&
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
