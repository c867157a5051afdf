#include "app/sessions/session_body.h"

#include "app/sessions/session_store.h"
#include "app/sessions/start_prompt.h"
#include "app/sessions/terminal_host.h"
#include "app/sessions/terminal_session.h"
#include "app/terminal/terminal_look.h"
#include "app/ui/flow_layout.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "kit/sessions/session_kind.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

// Lays a shade over a pane without the focus; clicks pass through to the pane.
class DimCover : public QWidget {
  public:
    explicit DimCover(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, Tokens::isDark(this) ? 64 : 20));
    }
};

// The warning strip of a waiting request.
class RequestBar : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Tokens::color(Color::warningFill, this));
    }
};

} // namespace

SessionBody::SessionBody(RepositoryState& model, SessionStore& sessions, SessionPointer session, bool focused,
                         bool dimmed, QList<SessionPointer> idleShells, QWidget* parent)
    : QWidget(parent), m_model(model), m_sessions(sessions), m_session(std::move(session)),
      m_focused(focused), m_dimmed(dimmed), m_idleShells(std::move(idleShells)),
      m_column(new QVBoxLayout(this)), m_cover(new DimCover(this)) {
    setObjectName(QStringLiteral("sessionBody"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    connect(m_session.get(), &TerminalSession::runStateChanged, this, &SessionBody::rebuild);
    connect(m_session.get(), &TerminalSession::pendingChanged, this, &SessionBody::showRequest);
    // The bar's text follows the prompt: typing unsent text changes why the request waits.
    connect(m_session.get(), &TerminalSession::hookStateChanged, this, &SessionBody::showRequest);
    connect(m_session.get(), &TerminalSession::quietStateChanged, this, &SessionBody::showRequest);
    TerminalLook& look = TerminalLook::shared();
    for (auto signal :
         {&TerminalLook::styleChanged, &TerminalLook::sizeDeltaChanged, &TerminalLook::sourceChanged})
        connect(&look, signal, this, &SessionBody::applyLook);
    rebuild();
}

QSize SessionBody::minimumSizeHint() const {
    return {std::max(minimumWidth, QWidget::minimumSizeHint().width()), minimumHeight};
}

void SessionBody::rebuild() {
    if (m_content) {
        // Later: a start prompt may be rebuilt away from inside its own button's click.
        m_column->removeWidget(m_content);
        m_content->hide();
        std::exchange(m_content, nullptr)->deleteLater();
        m_host = nullptr;
    }
    if (m_session->runState().isRunning()) {
        m_host = new TerminalHost(m_session, this);
        m_content = m_host;
    } else {
        auto* prompt = new StartPrompt(m_session, m_idleShells, this);
        prompt->installEventFilter(this);
        for (QWidget* child : prompt->findChildren<QWidget*>())
            child->installEventFilter(this);
        m_content = prompt;
    }
    m_column->addWidget(m_content, 1);
    showRequest();
    applyLook();
    m_cover->raise();
}

QString SessionBody::requestText() const {
    if (!m_session->pending()) return {};
    // Held for the Claude Code that ran in this shell: the shell's prompt would run it.
    if (m_session->runState().isRunning() && !m_session->hostsAgent())
        return tr("A request is waiting: Claude Code no longer runs in this shell.");
    // Insert now cannot help here either: without bracketed paste the lines would go in as Returns.
    if (m_session->runState().isRunning() && !m_session->takesPastes())
        return tr("A request is waiting: %1 does not take pasted text right now.")
            .arg(SessionKinds::title(m_session->kind()));
    if (m_session->readiness() == TerminalSession::Readiness::unsentInput)
        return tr("A request is waiting: the input has text you have not sent.");
    return tr("A request is waiting until %1 finishes.").arg(SessionKinds::title(m_session->kind()));
}

void SessionBody::showRequest() {
    const bool shows = m_session->runState().isRunning() && m_session->pending();
    if (!shows) {
        delete std::exchange(m_bar, nullptr);
        return;
    }
    if (!m_bar) {
        m_bar = new RequestBar(this);
        m_bar->setObjectName(QStringLiteral("requestBar"));
        m_bar->setFont(Font::style(TextStyle::caption));
        // The text and then the buttons, side by side while they fit; in a narrow pane the text
        // wraps and the buttons go below it, one under the other at the narrowest.
        auto* flow = new FlowLayout(m_bar, 8, 6);
        flow->setContentsMargins(8, 8, 8, 8);
        auto* words = new QWidget(m_bar);
        auto* wordsRow = new QHBoxLayout(words);
        wordsRow->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(words);
        const int side = QFontMetrics(m_bar->font()).height();
        icon->setPixmap(Symbols::icon(QStringLiteral("tray.and.arrow.down"), Color::ink).pixmap(side, side));
        m_barText = new QLabel(words);
        m_barText->setObjectName(QStringLiteral("requestText"));
        m_barText->setTextFormat(Qt::PlainText);
        m_barText->setWordWrap(true);
        wordsRow->addWidget(icon, 0, Qt::AlignTop);
        wordsRow->addWidget(m_barText, 1);
        flow->addWidget(words);
        auto* choices = new QWidget(m_bar);
        auto* choicesFlow = new FlowLayout(choices, 6, 6);
        auto* insert = new QPushButton(tr("Insert now"), choices);
        insert->setObjectName(QStringLiteral("insertRequest"));
        connect(insert, &QPushButton::clicked, this, [this] {
            const std::optional<QString> text = m_session->pending();
            // Held again: the text says why.
            if (text && !m_session->send(*text, true)) showRequest();
        });
        auto* drop = new QPushButton(tr("Drop"), choices);
        drop->setObjectName(QStringLiteral("dropRequest"));
        connect(drop, &QPushButton::clicked, this, [this] { m_session->dropPending(); });
        choicesFlow->addWidget(insert);
        choicesFlow->addWidget(drop);
        flow->addWidget(choices);
        m_column->insertWidget(0, m_bar);
    }
    m_barText->setText(requestText());
    m_cover->raise();
}

void SessionBody::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The terminal's colours are the style's light or dark set.
    if (event->type() == QEvent::PaletteChange) applyLook();
}

void SessionBody::applyLook() {
    if (!m_host) return;
    const TerminalLook& look = TerminalLook::shared();
    m_host->update(look.colors(Tokens::isDark(this)), look.font(), look.fontSize(), m_focused);
}

void SessionBody::setFocused(bool focused, bool dimmed) {
    m_focused = focused;
    if (m_dimmed != dimmed) {
        m_dimmed = dimmed;
        m_cover->setVisible(dimmed);
    }
    applyLook();
}

void SessionBody::setIdleShells(const QList<SessionPointer>& idleShells) {
    if (m_idleShells == idleShells) return;
    m_idleShells = idleShells;
    if (!m_session->runState().isRunning()) rebuild();
}

bool SessionBody::eventFilter(QObject* watched, QEvent* event) {
    // A click on a start prompt makes its pane the focused one; its buttons still work.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress && m_content && widget &&
        (widget == m_content || m_content->isAncestorOf(widget))) {
        m_sessions.focus(*m_session);
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void SessionBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_cover->setGeometry(rect());
    m_cover->setVisible(m_dimmed);
    m_cover->raise();
}

} // namespace corvask
