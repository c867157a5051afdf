/*
 * Shows what a pane offers while its session is not running: symbol, heading, the last line of a
 * failed run, the folder and the buttons that start it. The constructor builds it all from the
 * session's state at that moment, and a click only calls start on the session. Button titles adapt
 * to the width: the full title is kept as the accessible name, from which fitButtons and
 * measureLeastWidth set the visible text on one or two lines. Colours and the symbol are drawn
 * again in changeEvent.
 */
#include "app/sessions/start_prompt.h"

#include "app/sessions/terminal_session.h"
#include "app/terminal/terminal_emulator.h"
#include "app/ui/caption_label.h"
#include "app/ui/flow_layout.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "kit/review/abbreviating_home.h"
#include "kit/sessions/session_kind.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

constexpr int symbolSize = 30;
constexpr int inset = 24;
constexpr qsizetype lastWordsLimit = 400;

// Makes a caption whose height follows from its wrapped lines.
CaptionLabel* centred(const QString& text, TextStyle style, Color color, QWidget* parent) {
    auto* label = new CaptionLabel(text, parent);
    label->setFont(Font::style(style));
    label->setColor(color);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // As high as its lines need at the pane's width, however narrow: the stretches above and below
    // take the spare room.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

// Both arguments are moved into the members, so the body must read m_session and m_idleShells, not
// the parameters.
StartPrompt::StartPrompt(SessionPointer session, QList<SessionPointer> idleShells, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_idleShells(std::move(idleShells)) {
    setObjectName(QStringLiteral("startPrompt"));
    const SessionKind kind = m_session->kind();
    // Every kind but the shell counts as an agent, which decides the buttons and the note at the
    // bottom.
    const bool agent = kind != SessionKind::shell;

    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    auto* heading = centred(StartPrompt::heading(*m_session), TextStyle::headline, Color::inkSecondary, this);
    heading->setObjectName(QStringLiteral("startPromptHeading"));
    const QString directory = abbreviatingHome(m_session->directory(), QDir::homePath());
    // A path has no spaces to wrap at: in a narrow pane it may break after any "/".
    QString breakable = directory;
    // A zero-width space after each slash allows a break there without showing. The accessible
    // name keeps the path without them.
    breakable.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
    auto* folder = centred(breakable, TextStyle::caption, Color::inkTertiary, this);
    folder->setObjectName(QStringLiteral("startPromptFolder"));
    folder->setAccessibleName(directory);
    folder->setFont(Font::codeSmall());

    // Side by side while the pane is wide enough, one under the other when not.
    auto* buttons = new FlowLayout(nullptr, 8, 8);
    buttons->setLineAlignment(Qt::AlignHCenter);
    // The accessible name must hold the full title: the visible text may get a line break, and the
    // fitting methods read the title back from here.
    auto add = [&](const QString& text, const QString& name, bool prominent, auto action) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setAccessibleName(text);
        if (prominent) makeProminent(button);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        return button;
    };
    if (!agent) {
        // Offered from two idle shells on; for a single one the button below is enough.
        if (m_idleShells.size() >= 2) {
            QPushButton* all = add(tr("Start All Shells"), QStringLiteral("startAllShells"), false, [this] {
                // The prompt goes away as soon as its own shell runs: hold the list.
                const QList<SessionPointer> shells = m_idleShells;
                for (const SessionPointer& shell : shells)
                    shell->start(false);
            });
            all->setToolTip(
                tr("Start the %1 shells in this tab that are not running").arg(m_idleShells.size()));
        }
        // The argument of start says whether to resume: true only for the button that resumes a
        // conversation.
        add(tr("Start shell"), QStringLiteral("startShell"), true, [this] { m_session->start(false); });
    } else {
        add(tr("Resume previous conversation"), QStringLiteral("resumeConversation"), false,
            [this] { m_session->start(true); });
        add(tr("New conversation"), QStringLiteral("newConversation"), true,
            [this] { m_session->start(false); });
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(14);
    column->addStretch();
    column->addWidget(m_symbol);
    column->addWidget(heading);
    if (const QString lastWords = StartPrompt::lastWords(*m_session); !lastWords.isEmpty()) {
        auto* words = centred(lastWords, TextStyle::caption, Color::inkSecondary, this);
        words->setObjectName(QStringLiteral("startPromptLastWords"));
        words->setFont(Font::codeSmall());
        // Selectable, so that an error message can be copied.
        words->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(words);
    }
    column->addWidget(folder);
    column->addLayout(buttons);
    if (agent)
        column->addWidget(centred(tr("Agents do not start on their own. %1 must be installed and signed in.")
                                      .arg(SessionKinds::title(kind)),
                                  TextStyle::caption, Color::inkTertiary, this));
    column->addStretch();
    // The null event stands for the first drawing: it skips the base class and the checks of the
    // event's type and sets the symbol, which has no picture until now.
    changeEvent(nullptr);
    // Comes after all buttons are made, since it measures each of them.
    measureLeastWidth();
}

// The kind's title alone unless the session has exited; then " exited" follows, and the status
// when there is one, as in " exited (1)".
QString StartPrompt::heading(const TerminalSession& session) {
    const QString name = SessionKinds::title(session.kind());
    const TerminalSession::RunState state = session.runState();
    if (state.value != TerminalSession::RunState::Case::exited) return name;
    QString text = tr("%1 exited").arg(name);
    if (state.status) text += QStringLiteral(" (%1)").arg(*state.status);
    return text;
}

// Gives the last non-blank line of a run that ended with a status other than 0. A missing status
// counts as 0, so it gives nothing, as does a session without an emulator.
QString StartPrompt::lastWords(const TerminalSession& session) {
    const TerminalSession::RunState state = session.runState();
    const TerminalEmulator* screen = session.emulator();
    if (state.value != TerminalSession::RunState::Case::exited || state.status.value_or(0) == 0 || !screen)
        return {};
    // The last screenful, from the scroll-back too: a full-screen program may have left it blank.
    const int last = screen->lineCount() - 1;
    // Reads back two screen heights from the last line: with 24 rows and 1000 lines, from 951 to
    // 999. With 30 lines the start would be -19 and is held at 0.
    const QStringList lines =
        screen->text({std::max(0, last - 2 * screen->rows()), 0}, {last, screen->columns()})
            .split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        // Runs of blanks become one space, so a line of blanks counts as empty. The limit includes
        // the ellipsis: 500 characters are cut to 399 and "…".
        const QString words = line->simplified();
        if (words.isEmpty()) continue;
        // A line may be a whole wrapped paragraph.
        return words.size() > lastWordsLimit ? words.left(lastWordsLimit - 1) + QChar(0x2026) : words;
    }
    return {};
}

QString StartPrompt::symbol(SessionKind kind) {
    switch (kind) {
    case SessionKind::claude:
        return QStringLiteral("sparkle");
    case SessionKind::codex:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case SessionKind::shell:
        return QStringLiteral("terminal");
    }
    // Reached only by a value outside the cases above, which each return.
    return QStringLiteral("terminal");
}

// Used when the button is made and again after a palette change. The property is the mark by which
// changeEvent finds the button, since its colours are set by hand and do not follow the
// appearance.
void StartPrompt::makeProminent(QPushButton* button) {
    button->setDefault(true);
    button->setProperty("prominent", true);
    QPalette colors = button->palette();
    colors.setColor(QPalette::Button, Tokens::color(Color::inverseFill, button));
    colors.setColor(QPalette::ButtonText, Tokens::color(Color::inverseInk, button));
    button->setPalette(colors);
}

void StartPrompt::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitButtons();
}

// Breaks at the space nearest the middle, the earlier one on a tie. "Resume previous conversation"
// has 28 characters, so the middle is 14, with spaces at 6 and 15: the break goes to 15. A title
// without a space comes back unchanged.
QString StartPrompt::onTwoLines(const QString& title) {
    const qsizetype middle = title.size() / 2;
    const qsizetype before = title.lastIndexOf(QLatin1Char(' '), middle);
    const qsizetype after = title.indexOf(QLatin1Char(' '), middle);
    const qsizetype at = before < 0 ? after : after < 0 || middle - before <= after - middle ? before : after;
    return at > 0 ? title.left(at) + QLatin1Char('\n') + title.mid(at + 1) : title;
}

void StartPrompt::fitButtons() {
    // A title wider than the pane goes on two lines.
    const int room = width() - 2 * inset;
    // Each button starts from its full title again, so a pane that grows gets its one-line titles
    // back.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QString title = button->accessibleName();
        button->setText(title);
        if (button->sizeHint().width() > room) button->setText(onTwoLines(title));
    }
}

// Puts every title on two lines to find the narrowest width that holds them all: a widest button
// of 110 gives 110 + 48 = 158. fitButtons then restores the text for the present width, and
// updateGeometry tells the layout around it of the new minimum.
void StartPrompt::measureLeastWidth() {
    int widest = 0;
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setText(onTwoLines(button->accessibleName()));
        widest = std::max(widest, button->sizeHint().width());
    }
    m_leastWidth = widest + 2 * inset;
    fitButtons();
    updateGeometry();
}

// The width is the measured one, not the layout's, which would follow the titles as they stand now
// and could keep the pane too wide for them ever to wrap.
QSize StartPrompt::minimumSizeHint() const {
    return {m_leastWidth, QWidget::minimumSizeHint().height()};
}

void StartPrompt::changeEvent(QEvent* event) {
    if (event) QWidget::changeEvent(event);
    // Both changes alter the size of the buttons, so the least width is measured again.
    if (event && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        measureLeastWidth();
    // Only the first drawing and a palette change go on from here.
    if (event && event->type() != QEvent::PaletteChange) return;
    // Drawn again in the colours of the appearance it is now shown in.
    m_symbol->setPixmap(Symbols::pixmap(symbol(m_session->kind()), Tokens::color(Color::inkTertiary, this),
                                        symbolSize, devicePixelRatioF()));
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->property("prominent").toBool()) makeProminent(button);
}

} // namespace corvask
