/*
 * Builds a horizontal bar from titles, buttons and widgets made elsewhere, all held in one layout
 * and shown from left to right in the order of the calls. Each add method appends to that layout,
 * and clear empties it so that the bar can be filled anew. The bar owns the labels and buttons it
 * hands back, so pointers to them must be dropped when clear is called.
 */
#include "app/views/commit/detail_header_bar.h"

#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace corvask {

DetailHeaderBar::DetailHeaderBar(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this)) {
    setFixedHeight(barHeight);
    m_layout->setContentsMargins(12, 0, 12, 0);
    m_layout->setSpacing(6);
}

QList<QLabel*> DetailHeaderBar::addTitle(const QList<Run>& runs) {
    // The runs read as one text: no spacing between them.
    auto* title = new QWidget(this);
    auto* layout = new QHBoxLayout(title);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<QLabel*> labels;
    for (const Run& run : runs) {
        QLabel* label = nullptr;
        if (run.code) {
            label = new TokenLabel(run.text, run.color, Font::codeSmall(), title);
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        } else {
            label =
                new ElidedLabel(run.text, run.color, Font::style(TextStyle::caption), Qt::ElideRight, title);
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            // An explicit minimum takes the place of the one the label would ask for, so the
            // layout can squeeze the text while the fixed-width code labels keep theirs.
            label->setMinimumWidth(1);
        }
        layout->addWidget(label, 0, Qt::AlignVCenter);
        labels.append(label);
    }
    // In a narrow column the title gives way to the buttons.
    title->setMinimumWidth(1);
    m_layout->addWidget(title);
    return labels;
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
    // A title 50 pixels wide gives a button at least 70 wide, so a narrow bar cannot cut its text.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(title) + 20);
    m_layout->addWidget(button);
    return button;
}

// The layout makes the widget a child of the bar, so clear deletes it too.
void DetailHeaderBar::addWidget(QWidget* widget) {
    m_layout->addWidget(widget);
}

void DetailHeaderBar::clear() {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The bar may be cleared from a click on one of its own buttons: that one goes once its
            // click is over.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it frees the spacer or the wrapper,
        // not the widget inside.
        delete item;
    }
}

void DetailHeaderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::canvas, this));
}

} // namespace corvask
