/*
 * Paints a path as two runs of text, split after the last slash, so that the folder and the name
 * can differ in colour and weight. The name is measured first and the folder is elided into what
 * remains. Both setters ask for a new layout as well as a repaint, since path and weight each
 * change the width that sizeHint reports.
 */
#include "app/views/history/path_text.h"

#include "app/ui/font.h"

#include <QFontMetrics>
#include <QPainter>

namespace corvask {

PathText::PathText(QWidget* parent) : QWidget(parent) {
    setFont(Font::codeSmall());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PathText::setPath(const QString& path) {
    if (m_path == path) return;
    m_path = path;
    updateGeometry();
    update();
}

void PathText::setNameStyle(Color color, QFont::Weight weight) {
    m_nameColor = color;
    m_nameWeight = weight;
    updateGeometry();
    update();
}

std::pair<QString, QString> PathText::split(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The slash stays with the folder, so the two parts joined give the path again; a path ending
    // in "/" has an empty name.
    if (slash < 0) return {QString(), path};
    return {path.left(slash + 1), path.mid(slash + 1)};
}

QFont PathText::nameFont() const {
    QFont name = font();
    name.setWeight(m_nameWeight);
    return name;
}

QString PathText::shownText(int width) const {
    return QFontMetrics(font()).elidedText(m_path, Qt::ElideLeft, width);
}

QSize PathText::sizeHint() const {
    const auto [folder, name] = split(m_path);
    const int width =
        QFontMetrics(font()).horizontalAdvance(folder) + QFontMetrics(nameFont()).horizontalAdvance(name);
    return {width + 1, QFontMetrics(font()).height()};
}

QSize PathText::minimumSizeHint() const {
    // Room for four ellipses, far below sizeHint, so a layout may squeeze the widget and leave the
    // cutting to paintEvent.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("\u2026")) * 4,
            QFontMetrics(font()).height()};
}

void PathText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto [folder, name] = split(m_path);
    const QFontMetrics folderMetrics(font());
    const QFontMetrics nameMetrics(nameFont());
    // The name keeps its room first; the folder gets what is left and loses its start.
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideLeft, width());
    // Measured after the cut: in 200 pixels an 80 pixel name leaves the folder 120, and a name
    // that fills the widget leaves it 0.
    const int nameWidth = nameMetrics.horizontalAdvance(shownName);
    const QString shownFolder =
        folder.isEmpty() ? QString()
                         : folderMetrics.elidedText(folder, Qt::ElideLeft, qMax(0, width() - nameWidth));
    // Both runs share this baseline, so they stay on one line whatever the name's weight.
    const int baseline = (height() - folderMetrics.height()) / 2 + folderMetrics.ascent();
    painter.setFont(font());
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    painter.drawText(0, baseline, shownFolder);
    painter.setFont(nameFont());
    painter.setPen(Tokens::color(m_nameColor, this));
    painter.drawText(folderMetrics.horizontalAdvance(shownFolder), baseline, shownName);
}

} // namespace corvask
