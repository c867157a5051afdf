/*
 * Builds a message chip holding a label, optional action buttons and a dismiss button in one row.
 * `addButton` extends the row, `fit` then fixes the size for a given width, and `style` writes the
 * current token colours into the children. It runs after construction, after each added button and
 * on a palette change, because those colours are stored as plain values. The chip's own background
 * and border are looked up at paint time instead.
 */
#include "app/ui/toast.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace corvask {

Toast::Toast(const QString& text, QWidget* parent) : QWidget(parent) {
    setFont(Font::style(TextStyle::callout));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 9, 10, 9);
    m_row->setSpacing(12);
    m_label = new QLabel(text, this);
    // Keeps markup in the message from being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(font());
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_row->addWidget(m_label, 1);
    m_dismiss = new QToolButton(this);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setIconSize(QSize(12, 12));
    m_dismiss->setFixedSize(20, 20);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    connect(m_dismiss, &QToolButton::clicked, this, &Toast::dismissed);
    m_row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    // Needs the label and the dismiss button to exist already.
    style();
}

QPushButton* Toast::addButton(const QString& text, bool isProminent) {
    auto* button = new QPushButton(text, this);
    button->setFont(font());
    button->setCursor(Qt::PointingHandCursor);
    // Inserts before the last item, which keeps the dismiss button at the end and the added
    // buttons in call order.
    m_row->insertWidget(m_row->count() - 1, button, 0, Qt::AlignVCenter);
    m_buttons.append(button);
    // Runs parallel to `m_buttons`; both must grow before `style` reads them by the same index.
    m_prominent.append(isProminent);
    style();
    return button;
}

void Toast::fit(int width) {
    // Undoes the limits of an earlier `fit`, which would otherwise distort the natural width
    // measured next.
    m_label->setWordWrap(false);
    m_label->setMinimumWidth(0);
    m_label->setMaximumWidth(QWIDGETSIZE_MAX);
    const int oneLine = m_label->sizeHint().width();
    const int ideal = m_row->sizeHint().width();
    if (ideal <= width) {
        m_label->setFixedWidth(oneLine);
        setFixedSize(ideal, m_row->sizeHint().height());
        return;
    }
    m_label->setWordWrap(true);
    // The label alone gives up the excess: with 300 available, a row of 400 and a label of 280, it
    // gets 180. It does not go below 80.
    const int labelWidth = std::max(80, oneLine - (ideal - width));
    m_label->setFixedWidth(labelWidth);
    // Drops the layout's cached sizes so that the height is worked out from the wrapped label.
    m_row->invalidate();
    setFixedSize(width, m_row->totalHeightForWidth(width));
}

bool Toast::isOneLine() const {
    // Reads the wrap flag the last `fit` left behind; true before the first one.
    return !m_label->wordWrap();
}

void Toast::style() {
    const QColor ink = Tokens::color(Color::ink, this);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ink);
    m_label->setPalette(palette);
    m_dismiss->setIcon(Symbols::icon(QStringLiteral("xmark"), Tokens::color(Color::inkSecondary, this)));
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        // Ordinary buttons keep the look of the application's style.
        if (!m_prominent[i]) continue;
        m_buttons[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 5px;"
                           " padding: 3px 12px; font-weight: 600; }"
                           "QPushButton:pressed { background: %3; }"
                           "QPushButton:disabled { color: %4; }")
                .arg(Tokens::color(Color::inverseFill, this).name(QColor::HexArgb),
                     Tokens::color(Color::inverseInk, this).name(QColor::HexArgb),
                     Tokens::color(Color::inverseFill, this).darker(125).name(QColor::HexArgb),
                     Tokens::color(Color::inkTertiary, this).name(QColor::HexArgb)));
    }
}

void Toast::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // `style` changes the palette of the label, not of the toast, so it does not set off this
    // event again.
    if (event->type() == QEvent::PaletteChange) style();
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    // The half pixel inset puts the one pixel border on whole pixels, inside the widget.
    chip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(chip, Tokens::color(Color::chip, this));
    painter.setPen(QPen(Tokens::color(Color::border, this), 1));
    painter.drawPath(chip);
}

} // namespace corvask
