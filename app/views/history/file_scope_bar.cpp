/*
 * Draws a rounded strip with a file's path and a button that ends the file's history through the
 * model. The strip is painted behind the child widgets, and both its edges and the layout's
 * margins come from the same constants, so they move together. setPath can be called again, which
 * lets one bar pass to another file.
 */
#include "app/views/history/file_scope_bar.h"

#include "app/model/history_model.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/symbols.h"
#include "app/views/history/path_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace corvask {

namespace {

constexpr int outerPadding = 8;
constexpr int innerPadding = 9;
constexpr int rowHeight = 28;
constexpr int cornerRadius = 7;

} // namespace

FileScopeBar::FileScopeBar(HistoryModel& history, const QString& path, QWidget* parent)
    : QWidget(parent), m_history(history), m_path(new PathText(this)) {
    setObjectName(QStringLiteral("fileScopeBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* icon = new QLabel(this);
    const int side = QFontMetrics(Font::style(TextStyle::caption)).height();
    icon->setPixmap(Symbols::icon(QStringLiteral("doc.text"), Color::inkSecondary).pixmap(side, side));
    m_path->setNameStyle(Color::ink, QFont::Normal);

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeFileHistory"));
    close->setAutoRaise(true);
    const int closeSide = QFontMetrics(Font::style(TextStyle::caption2)).height();
    close->setIcon(
        Symbols::icon(QStringLiteral("xmark"), Color::inkSecondary, close, SymbolWeight::semibold));
    close->setIconSize({closeSide, closeSide});
    close->setToolTip(tr("Back to the whole history"));
    close->setAccessibleName(tr("Close the file's history"));
    // Closes without naming a commit, unlike the Whole Commit button of the Changes tab, which
    // passes the selected one.
    connect(close, &QToolButton::clicked, this,
            [this] { QCoro::Task<> closing = m_history.closeFile(std::nullopt); });

    auto* row = new QHBoxLayout(this);
    // The children start 17 from either side: 8 up to the strip's edge and 9 within it.
    row->setContentsMargins(outerPadding + innerPadding, outerPadding, outerPadding + innerPadding, 0);
    row->setSpacing(7);
    row->addWidget(icon);
    row->addWidget(m_path, 1);
    row->addSpacing(4);
    row->addWidget(close);
    // The height is 36: 8 of space above the strip's 28, which end at the widget's bottom edge.
    setFixedHeight(outerPadding + rowHeight);
    setPath(path);
}

void FileScopeBar::setPath(const QString& path) {
    m_path->setPath(path);
    m_path->setToolTip(plainToolTip(path));
}

void FileScopeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A bar 300 wide gets a strip from x 8 to 292.
    shape.addRoundedRect(QRectF(outerPadding, outerPadding, width() - 2 * outerPadding, rowHeight),
                         cornerRadius, cornerRadius);
    painter.fillPath(shape, Tokens::color(Color::selectionFill, this));
}

} // namespace corvask
