/*
 * Lists changed files in rows of path, added and deleted counts, over a rounded background it
 * paints itself. The rows are built once in the constructor, so another list needs a new box.
 */
#include "app/views/sheets/file_box.h"

#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvask {

FileBox::FileBox(const QList<ChangedFile>& files, QWidget* parent, int shown) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(3);
    const QFont font = Font::codeSmall();
    // With eight files and `shown` at 6, six rows appear and the line below them reads "and 2
    // more"; with six files that line is left out.
    for (qsizetype i = 0; i < files.size() && i < shown; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The stretch gives the path all the spare width, and eliding in the middle keeps the file
        // name at its end readable.
        row->addWidget(new ElidedLabel(files[i].path, Color::ink, font, Qt::ElideMiddle), 1);
        row->addWidget(new TokenLabel(QStringLiteral("+%1").arg(files[i].added), Color::positive, font));
        row->addWidget(
            new TokenLabel(QStringLiteral("\u2212%1").arg(files[i].deleted), Color::negative, font));
        stack->addLayout(row);
    }
    if (files.size() > shown)
        stack->addWidget(new TokenLabel(QStringLiteral("and %1 more").arg(files.size() - shown),
                                        Color::inkTertiary, font));
}

void FileBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward keeps the one pixel wide outline inside the widget, where it would
    // otherwise be clipped at the edges.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Tokens::color(Color::hairline, this), 1));
    painter.setBrush(Tokens::color(Color::well, this));
    painter.drawRoundedRect(shape, 7, 7);
}

} // namespace corvask
