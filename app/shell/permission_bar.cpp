/*
 * Paints a warning bar as one button and keeps it in step with the model. follow() refreshes the
 * state: it recomputes m_session through shownSession(), and runs from the constructor and on
 * changes of review mode, terminal visibility and sessions. The text, the size hint, the painting
 * and the click all go by m_session, so they agree with one another.
 */
#include "app/shell/permission_bar.h"

#include "app/model/repository_events.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/shell/notification_router.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QFontMetrics>
#include <QPainter>

namespace corvask {

namespace {
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 6;
constexpr int gap = 6;
constexpr int symbolSize = 12;
const QString showTerminal = QStringLiteral("Show Terminal");

QFont nameFont() {
    QFont font = Font::style(TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

PermissionBar::PermissionBar(RepositoryModel* model, QWidget* parent)
    : QAbstractButton(parent), m_model(model) {
    setObjectName(QStringLiteral("permissionBar"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the bar, but a click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The id is passed as a copy: showSession() turns hidesTerminal off, which leads to
        // follow() and empties m_session. The returned model is not needed, and the coroutine runs
        // on without its Task.
        if (m_session) QCoro::Task<RepositoryModel*> showing = NotificationRouter::showSession(m_session->id);
    });
    connect(&ReviewState::of(*model), &ReviewState::isReviewingChanged, this, &PermissionBar::follow);
    connect(WindowPresentation::of(*model), &WindowPresentation::hidesTerminalChanged, this,
            &PermissionBar::follow);
    connect(&RepositoryEvents::shared(), &RepositoryEvents::sessionsChanged, this,
            [this](RepositoryState* changed) {
                // The events object is shared between repositories, so changes of other models are
                // left out.
                if (changed == m_model) follow();
            });
    follow();
}

std::optional<AwaitingSession> PermissionBar::shownSession(RepositoryModel* model) {
    if (!ReviewState::of(*model).isReviewing() || !WindowPresentation::of(*model)->hidesTerminal())
        return std::nullopt;
    const SessionAccess::Session* session = ReviewState::of(*model).sessionAwaitingPermission();
    if (!session) return std::nullopt;
    return AwaitingSession{session->id(), session->kind()};
}

QString PermissionBar::text() const {
    return m_session ? SessionAccess::title(m_session->kind) + QStringLiteral(" needs permission")
                     : QString();
}

void PermissionBar::follow() {
    m_session = shownSession(m_model);
    setAccessibleName(text());
    setVisible(m_session.has_value());
    update();
}

QSize PermissionBar::sizeHint() const {
    // Adds up the same pieces paintEvent() lays out. With a name 150 wide and a label 80 wide: 24
    // + 12 + 6 + 150 + 6 + 80 = 278.
    const int width = 2 * horizontalPadding + symbolSize + gap +
                      QFontMetrics(nameFont()).horizontalAdvance(text()) + gap +
                      QFontMetrics(Font::style(TextStyle::caption)).horizontalAdvance(showTerminal);
    return {width, QFontMetrics(nameFont()).height() + 2 * verticalPadding};
}

QSize PermissionBar::minimumSizeHint() const {
    // Width 0 lets a narrow column squeeze the bar; the name is then elided.
    return {0, sizeHint().height()};
}

void PermissionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Tokens::color(Color::warningFill, this));
    const QColor ink = Tokens::color(Color::warning, this);
    const qreal middle = height() / 2.0;
    qreal x = horizontalPadding;
    Symbols::paint(&painter, QRectF(x, middle - symbolSize / 2.0, symbolSize, symbolSize),
                   QStringLiteral("hand.raised.fill"), ink);
    x += symbolSize + gap;
    painter.setPen(ink);
    const QFont caption = Font::style(TextStyle::caption);
    const int showWidth = QFontMetrics(caption).horizontalAdvance(showTerminal);
    // The label keeps its full width at the right and the name gets the rest. In a bar 300 wide
    // with a label of 80, the label starts at 208 and x is 30, which leaves 208 - 6 - 30 = 172 for
    // the name.
    const QRectF showRect(width() - horizontalPadding - showWidth, 0, showWidth, height());
    painter.setFont(nameFont());
    const QString name =
        QFontMetrics(nameFont()).elidedText(text(), Qt::ElideRight, int(showRect.left() - gap - x));
    painter.drawText(QRectF(x, 0, showRect.left() - gap - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     name);
    painter.setFont(caption);
    painter.drawText(showRect, Qt::AlignVCenter | Qt::AlignRight, showTerminal);
    // The ring appears only in a window where the focus was moved with the keyboard.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Tokens::color(Color::accent, this), 1.5));
        // Inset by half the pen's width of 1.5, so that the stroke is not clipped at the widget's
        // edge.
        painter.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

} // namespace corvask
