#include "app/ui/wrapping_radio_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace corvask {

namespace {

constexpr int wrapping = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// Room above and below the title, so a focus frame around it is not cut.
constexpr int margin = 1;

} // namespace

WrappingRadioButton::WrappingRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingRadioButton::textLeft() const {
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this) +
           style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
}

QRect WrappingRadioButton::textRect(int width) const {
    const int room = std::max(1, width - textLeft());
    const QRect wrapped = fontMetrics().boundingRect(QRect(0, 0, room, 1 << 20), wrapping, text());
    return QRect(textLeft(), margin, room, wrapped.height());
}

int WrappingRadioButton::heightForWidth(int width) const {
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
    return std::max(indicator, textRect(width).height()) + 2 * margin;
}

QSize WrappingRadioButton::sizeHint() const {
    const int oneLine = textLeft() + fontMetrics().horizontalAdvance(text()) + 2;
    return {oneLine, heightForWidth(oneLine)};
}

QSize WrappingRadioButton::minimumSizeHint() const {
    // As narrow as its longest word, which is never broken.
    int word = 0;
    for (const QString& each : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(each));
    // The height is a line's: a layout takes the wrapped height from heightForWidth, and a taller
    // minimum would hold the sheet open at the height of that narrowest width.
    return {textLeft() + word + 2, sizeHint().height()};
}

bool WrappingRadioButton::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void WrappingRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect title = textRect(width());
    // The indicator centred on the first line.
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    indicator.rect.moveTop(title.top() + (fontMetrics().height() - indicator.rect.height()) / 2);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);
    painter.drawItemText(title, wrapping, option.palette, isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = title.adjusted(-1, -margin, 1, margin);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace corvask
