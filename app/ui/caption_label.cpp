/*
 * Sets up a wrapping label that paints its text itself instead of through QLabel, looking the
 * colour token up at each paint.
 */
#include "app/ui/caption_label.h"

#include "app/ui/font.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace corvask {

CaptionLabel::CaptionLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wrapped text takes the height its lines need, not a share of spare room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setFont(Font::style(TextStyle::caption));
}

void CaptionLabel::setColor(Color color) {
    if (m_color == color) return;
    m_color = color;
    update();
}

int CaptionLabel::heightForWidth(int width) const {
    // Asked about 600 with a maximum width of 400, it answers for 400, where the text may need
    // more lines.
    return QLabel::heightForWidth(std::min(width, maximumWidth()));
}

void CaptionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPalette colors = palette();
    // Changed on a copy: setting the label's own palette here could ask for another paint.
    colors.setColor(QPalette::WindowText, Tokens::color(m_color, this));
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextWordWrap, colors, isEnabled(),
                          text(), QPalette::WindowText);
}

} // namespace corvask
