#include "app/views/commit/detail_header_bar.h"

#include "app/shell/font.h"
#include "app/shell/token_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace corvask {

DetailHeaderBar::DetailHeaderBar(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this)) {
    setFixedHeight(barHeight);
    m_layout->setContentsMargins(12, 0, 12, 0);
    m_layout->setSpacing(6);
}

TokenLabel* DetailHeaderBar::addText(const QString& text, Color color, bool code) {
    auto* label =
        new TokenLabel(text, color, code ? Font::codeSmall() : Font::style(TextStyle::caption), this);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->addWidget(label);
    return label;
}

void DetailHeaderBar::addSpace() {
    m_layout->addSpacing(8);
    m_layout->addStretch(1);
}

QPushButton* DetailHeaderBar::addButton(const QString& title, const QString& help) {
    auto* button = new QPushButton(title, this);
    button->setFont(Font::style(TextStyle::caption));
    button->setToolTip(help);
    button->setFixedHeight(24);
    m_layout->addWidget(button);
    return button;
}

void DetailHeaderBar::addWidget(QWidget* widget) {
    m_layout->addWidget(widget);
}

void DetailHeaderBar::clear() {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void DetailHeaderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::canvas, this));
}

} // namespace corvask
