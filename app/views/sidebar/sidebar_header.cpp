/*
 * Paints the strip that shows the current branch and how it stands against its upstream, and
 * serves the strip's tooltip and context menu. No text is stored here: the two BranchState signals
 * only ask for a repaint, and painting, tooltip and menu each read the state afresh.
 * trackingText() decides what the right side says and trackingRect() where it lies; painting and
 * the tooltip's hit test share that rectangle, so they agree on where the counts are.
 */
#include "app/views/sidebar/sidebar_header.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/symbols.h"
#include "app/ui/tabular_digits.h"
#include "app/ui/tokens.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

namespace corvask {

namespace {

constexpr int stripHeight = 36;
constexpr qreal padding = 12;
constexpr qreal spacing = 8;

QFont branchFont() {
    QFont font = Font::style(TextStyle::callout);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

SidebarHeader::SidebarHeader(BranchState* branches, QWidget* parent) : QWidget(parent), branches(branches) {
    setObjectName(QStringLiteral("sidebarHeader"));
    setFixedHeight(stripHeight);
    connect(branches, &BranchState::branchChanged, this, qOverload<>(&QWidget::update));
    connect(branches, &BranchState::trackingChanged, this, qOverload<>(&QWidget::update));
}

QSize SidebarHeader::sizeHint() const {
    return {290, stripHeight};
}

QString SidebarHeader::branchText() const {
    // Blank until the branch has been read, so "detached HEAD" appears only once a read has found
    // no branch.
    if (!branches->branchRead()) return {};
    return branches->branch().value_or(QStringLiteral("detached HEAD"));
}

QString SidebarHeader::trackingText() const {
    if (!branches->trackingRead()) return {};
    const Repository::Tracking& tracking = branches->tracking();
    if (!tracking.upstream) return QStringLiteral("not pushed");
    // Ahead 2 and behind 0 gives "↑2". Both at 0 leave no parts, and the empty result makes
    // trackingRect() null, which gives the branch name the full width.
    QStringList parts;
    if (tracking.ahead > 0) parts.append(QStringLiteral("\u2191%1").arg(tracking.ahead));
    if (tracking.behind > 0) parts.append(QStringLiteral("\u2193%1").arg(tracking.behind));
    return parts.join(QLatin1Char(' '));
}

QString SidebarHeader::trackingHelp() const {
    const Repository::Tracking& tracking = branches->tracking();
    // "not pushed" gets no help, since there is no upstream to name or count against.
    if (!tracking.upstream || trackingText().isEmpty()) return {};
    return QStringLiteral("%1 to push, %2 to pull from %3")
        .arg(tracking.ahead)
        .arg(tracking.behind)
        .arg(*tracking.upstream);
}

QMenu* SidebarHeader::contextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const std::optional<QString> branch = branches->branch();
    // The name is captured when the menu is built, so a branch switch while the menu is open does
    // not change what is copied.
    QAction* copy = menu->addAction(QStringLiteral("Copy Branch Name"), [branch] {
        if (!branch) return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(*branch);
    });
    copy->setEnabled(branch.has_value());
    // Guarded, because the action may be triggered after the BranchState is gone.
    QPointer<BranchState> target = branches;
    QAction* open = menu->addAction(QStringLiteral("Open Pull Request on GitHub"), [target] {
        if (target) target->operations().openPullRequestPage();
    });
    open->setEnabled(branches->tracking().upstream.has_value());
    return menu;
}

QRectF SidebarHeader::trackingRect() const {
    const QString text = trackingText();
    if (text.isEmpty()) return {};
    const bool notPushed = !branches->tracking().upstream;
    // Must stay the same fonts as in paintEvent(), or the text would not fit the width measured
    // here. Counts are measured and drawn through TabularDigits, the words with plain metrics.
    const QFont font = Font::style(notPushed ? TextStyle::caption2 : TextStyle::caption);
    const qreal width =
        notPushed ? QFontMetricsF(font).horizontalAdvance(text) : TabularDigits::width(font, text);
    return QRectF(this->width() - padding - width, 0, width, this->height());
}

void SidebarHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal left = padding;
    const QFont caption = Font::style(TextStyle::caption);
    const qreal symbol = QFontMetricsF(caption).height() - 1;
    Symbols::paint(&painter, QRectF(left, (stripHeight - symbol) / 2.0, symbol, symbol),
                   QStringLiteral("arrow.triangle.branch"), Tokens::color(Color::inkTertiary, this));
    left += symbol + spacing;

    const QRectF tracking = trackingRect();
    const qreal right = tracking.isNull() ? width() - padding : tracking.left() - std::max(spacing, 4.0);
    if (!tracking.isNull()) {
        const bool notPushed = !branches->tracking().upstream;
        if (notPushed) {
            painter.setFont(Font::style(TextStyle::caption2));
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            painter.drawText(tracking, Qt::AlignRight | Qt::AlignVCenter, trackingText());
        } else {
            painter.setFont(caption);
            painter.setPen(Tokens::color(Color::inkSecondary, this));
            TabularDigits::paint(&painter, tracking, Qt::AlignRight, trackingText());
        }
    }
    painter.setFont(branchFont());
    painter.setPen(Tokens::color(Color::ink, this));
    const QFontMetricsF metrics(branchFont());
    // With a 290 wide strip, 40 wide counts and a 13 wide symbol, the counts start at 238, the
    // name runs from 33 to 230 and has 197 of room. In a very narrow strip the difference goes
    // negative, hence the floor of 0.
    const qreal room = std::max<qreal>(0, right - left);
    painter.drawText(QRectF(left, 0, room, stripHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(branchText(), Qt::ElideMiddle, room));
}

void SidebarHeader::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu(this);
    // The menu is a child of the strip, so without this each opened menu would stay until the
    // strip is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool SidebarHeader::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = trackingHelp();
        if (!text.isEmpty() && trackingRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), plainToolTip(text), this);
        else
            QToolTip::hideText();
        // Handled even where there is no help to show, so the event does not go on to the parent
        // widget.
        return true;
    }
    return QWidget::event(event);
}

} // namespace corvask
