/*
 * Builds the window that offers to open, clone or make a repository and lists the recent ones, and
 * keeps its notice about a missing Git up to date. The constructor lays out the fixed parts once;
 * after that setRecents swaps the rows, setGitMissing shows or hides the notice, and a palette
 * change colours the tinted labels and the filled button again. The Git check and the folder
 * choices are coroutines, so the window may be gone by the time one of them resumes. The host
 * lends the dialogs and decides whether the window may close; it is held weakly and tested before
 * use.
 */
#include "app/shell/welcome_view.h"

#include "app/model/git_pool.h"
#include "app/model/window_opener.h"
#include "app/platform/git_installer.h"
#include "app/shell/application_menus.h"
#include "app/shell/recent_row.h"
#include "app/shell/repository_opening.h"
#include "app/shell/window_host.h"
#include "app/shell/window_place.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/token_panel.h"
#include "app/ui/tokens.h"
#include "app/views/review/pen_rule.h"
#include "kit/error.h"
#include "kit/git/git_installation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace corvask {

namespace {

// Plain text keeps Qt from reading words that look like markup as rich text.
QLabel* text(const QString& words, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(words, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QFont weighted(TextStyle style, QFont::Weight weight) {
    QFont font = Font::style(style);
    font.setWeight(weight);
    return font;
}

QPushButton* largeButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setMinimumHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

WelcomeView::WelcomeView(WindowHost* host, QWidget* parent)
    : QWidget(parent, Qt::Window), gitCheck(&GitInstallation::isInstalled), m_host(host) {
    setWindowTitle(QStringLiteral("Welcome to corvask"));
    setObjectName(QStringLiteral("welcome"));
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->setSpacing(0);
    // The program's menus reach Settings, Keyboard Shortcuts and the rest before any repository opens.
    auto* bar = new QMenuBar(this);
    ApplicationMenus::build(bar, this);
    outer->setMenuBar(bar);
    // The fixed height counts the content alone, so the bar's own is added: a bar 22 high makes
    // the window 520 by 482. keepWithinScreen may lower it later.
    setFixedSize(fixedWidth, fixedHeight + bar->sizeHint().height());

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* rule = new PenRule(this);
    rule->setFixedHeight(36);
    header->addWidget(rule, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QFont titleFont = QApplication::font();
    titleFont.setPixelSize(24);
    titleFont.setWeight(QFont::Medium);
    titles->addWidget(tinted(text(QStringLiteral("corvask"), titleFont, this), Color::ink));
    titles->addWidget(
        tinted(text(QStringLiteral("Review what your agents change."), Font::style(TextStyle::callout), this),
               Color::inkSecondary));
    header->addLayout(titles);
    header->addStretch();
    outer->addLayout(header);
    outer->addSpacing(24);

    // Hidden to agree with m_gitMissing, which starts false: setGitMissing does nothing when its
    // value stays the same, so a mismatch here would last.
    m_notice = makeNotice();
    m_notice->hide();
    outer->addWidget(m_notice);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_open = largeButton(QStringLiteral("Open Repository…"), this);
    m_open->setDefault(true);
    // The style sheet selects the button by this name, so the name is set before the sheet.
    m_open->setObjectName(QStringLiteral("prominent"));
    styleProminentButton();
    m_clone = largeButton(QStringLiteral("Clone…"), this);
    m_clone->setEnabled(false);
    m_new = largeButton(QStringLiteral("New…"), this);
    m_new->setToolTip(QStringLiteral("Make a new Git repository, in a new folder or one with files already"));
    actions->addWidget(m_open);
    actions->addWidget(m_clone);
    actions->addWidget(m_new);
    actions->addStretch();
    outer->addLayout(actions);

    outer->addSpacing(10);
    outer->addWidget(
        tinted(text(QStringLiteral("Each repository opens in its own window, with its worktrees inside"),
                    Font::style(TextStyle::caption), this),
               Color::inkTertiary));
    outer->addSpacing(32);

    auto* recentLabel =
        tinted(text(QStringLiteral("Recent"), weighted(TextStyle::caption, QFont::Medium), this),
               Color::inkTertiary);
    recentLabel->setContentsMargins(8, 0, 0, 0);
    outer->addWidget(recentLabel);
    outer->addSpacing(4);

    m_emptyText = tinted(
        text(QStringLiteral("Repositories you open appear here"), Font::style(TextStyle::callout), this),
        Color::inkTertiary);
    m_emptyText->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(m_emptyText);

    m_list = new QScrollArea(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    auto* rowsHolder = new QWidget(m_list);
    rowsHolder->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    // This stretch stays last, since setRecents inserts its rows by index ahead of it; a short
    // list then gathers at the top.
    m_rowsLayout->addStretch();
    m_list->setWidget(rowsHolder);
    m_list->hide();
    outer->addWidget(m_list, 1);
    // Takes up the spare height while the list is hidden. Once the list shows, its stretch factor
    // of 1 wins over the 0 here.
    outer->addStretch();

    connect(m_open, &QPushButton::clicked, this, [this] { openRepository(); });
    connect(m_new, &QPushButton::clicked, this, [this] { newRepository(); });
    connect(m_clone, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the action is tested although the button is
        // off without one.
        if (m_cloneAction) m_cloneAction();
    });
    // Git may have been installed while another program was in front, so coming back asks again. A
    // hidden window skips this.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) checkGit();
    });
}

// The 20 pixels below the panel belong to the holder, so hiding the holder, which is what m_notice
// points to, removes the gap as well.
QWidget* WelcomeView::makeNotice() {
    auto* holder = new QWidget(this);
    auto* spaced = new QVBoxLayout(holder);
    spaced->setContentsMargins(0, 0, 0, 20);
    auto* notice = new TokenPanel(Color::warningFill, 10, holder);
    notice->setObjectName(QStringLiteral("missingGitNotice"));
    spaced->addWidget(notice);
    auto* column = new QVBoxLayout(notice);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(
        tinted(text(QStringLiteral("corvask needs Git"), weighted(TextStyle::body, QFont::Medium), notice),
               Color::warning));
    auto* body =
        tinted(text(QStringLiteral("This computer has no Git yet. Your package manager can install it (for "
                                   "example: sudo apt install git)."),
                    Font::style(TextStyle::callout), notice),
               Color::inkSecondary);
    body->setWordWrap(true);
    column->addWidget(body);
    auto* install = new QPushButton(QStringLiteral("Install Git…"), notice);
    connect(install, &QPushButton::clicked, this, [] {
        // An exception must not leave a slot, so a failed install ends here.
        try {
            GitInstaller::install();
        } catch (const Error&) {
            // The notice already says how to install git by hand.
        }
    });
    column->addWidget(install, 0, Qt::AlignLeft);
    return holder;
}

// Remembers the label with its token so that changeEvent can colour it again, and returns the same
// label so that calls can be nested. A label that is deleted later leaves a null pointer in the
// list, which changeEvent skips.
QLabel* WelcomeView::tinted(QLabel* label, Color token) {
    m_tints.append({label, token});
    applyTint(label, token);
    return label;
}

// Changes only the role a label draws its text with and keeps the rest of its palette.
void WelcomeView::applyTint(QLabel* label, Color token) {
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Tokens::color(token, this));
    label->setPalette(colors);
}

// An empty function is allowed and turns the button off again.
void WelcomeView::setCloneAction(std::function<void()> action) {
    m_cloneAction = std::move(action);
    m_clone->setEnabled(bool(m_cloneAction));
}

void WelcomeView::setRecents(const QStringList& urls) {
    // rows() hands back a list of its own, so deleting the rows, which drop out of the layout as
    // they go, does not disturb the loop. Only the stretch is left in the layout afterwards.
    for (RecentRow* row : rows())
        delete row;
    qsizetype at = 0;
    for (const QString& url : urls) {
        auto* row = new RecentRow(url, m_list->widget());
        connect(row, &QAbstractButton::clicked, this, [this, url] {
            if (m_host) RepositoryOpening::openRecent(url, m_host->alerts());
        });
        // The row goes away with the list it is removed from, so not while its menu runs.
        connect(row, &RecentRow::removeRequested, this, &WelcomeView::removeRequested, Qt::QueuedConnection);
        // Counting from 0 keeps the order given: three urls take places 0 to 2 and push the
        // stretch to 3.
        m_rowsLayout->insertWidget(int(at++), row);
    }
    m_emptyText->setVisible(urls.isEmpty());
    m_list->setVisible(!urls.isEmpty());
}

// The layout is the only record of the rows. Its stretch has no widget, so the cast gives null and
// it is passed over.
QList<RecentRow*> WelcomeView::rows() const {
    QList<RecentRow*> found;
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (auto* row = qobject_cast<RecentRow*>(m_rowsLayout->itemAt(i)->widget())) found.append(row);
    return found;
}

// Writes the token colours into the style sheet as fixed values, so it has to run again whenever
// the palette changes.
void WelcomeView::styleProminentButton() {
    // The one filled button of the window.
    const QColor fill = Tokens::color(Color::inverseFill, this);
    const QColor ink = Tokens::color(Color::inverseInk, this);
    // Hover and press move away from the fill, towards light on a dark one and towards dark on a
    // light one. A grey of 40 goes to 64 and then 88; a grey of 220 goes to 200 and then 176.
    const bool darkFill = fill.lightness() < 128;
    const QColor hover = darkFill ? fill.lighter(160) : fill.darker(110);
    const QColor pressed = darkFill ? fill.lighter(220) : fill.darker(125);
    m_open->setIcon(Symbols::icon(QStringLiteral("folder"), ink, SymbolWeight::medium));
    m_open->setStyleSheet(QStringLiteral("QPushButton#prominent { background: %1; color: %2; border: none; "
                                         "border-radius: 6px; padding: 0 14px; min-height: 32px; }"
                                         "QPushButton#prominent:hover { background: %3; }"
                                         "QPushButton#prominent:pressed { background: %4; }")
                              .arg(fill.name(), ink.name(), hover.name(), pressed.name()));
}

void WelcomeView::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open. Without a host it simply closes.
    if (m_host && !m_host->welcomeClosing()) return event->ignore();
    QWidget::closeEvent(event);
}

void WelcomeView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // m_open is null until the constructor has made the button, and styleProminentButton uses it
    // untested.
    if (event->type() != QEvent::PaletteChange || !m_open) return;
    // A change of appearance comes as a new palette: the tokens are read again.
    styleProminentButton();
    for (const Tint& tint : std::as_const(m_tints))
        if (tint.label) applyTint(tint.label, tint.token);
}

void WelcomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    keepWithinScreen();
    if (m_host) m_host->captureWindowActions();
    // Only the first showing checks from here; later checks come from the application becoming
    // active.
    if (!m_checkedOnce) {
        m_checkedOnce = true;
        checkGit();
    }
}

void WelcomeView::keepWithinScreen() {
    const QScreen* on = screen();
    if (!on) return;
    const QRect available = on->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame)) return;
    // What the title bar and borders add. fitted works on the whole frame while setFixedHeight
    // takes the inner height: a frame of 600 around 560 has 40 to spare, so a screen 500 high
    // leaves 460 inside.
    const QSize margins = frame.size() - size();
    // The frame's width is passed as the least width, so only the height can shrink. No title room
    // is asked for because the frame already includes the title bar.
    const QRect placed = WindowPlace{frame}.fitted({available}, 0, QSize(frame.width(), 0));
    if (placed.height() < frame.height()) setFixedHeight(placed.height() - margins.height());
    move(placed.topLeft());
}

QCoro::Task<> WelcomeView::checkGit() {
    QPointer<WelcomeView> alive(this);
    // A copy, so the check on the pool does not touch the window, which may go before it ends.
    const std::function<bool()> check = gitCheck;
    auto run = onGitPool([check] { return check(); });
    const bool installed = co_await run;
    // After the wait the window is reached only through the weak pointer, not through a member.
    if (alive) alive->setGitMissing(!installed);
}

void WelcomeView::setGitMissing(bool missing) {
    if (m_gitMissing == missing) return;
    m_gitMissing = missing;
    m_notice->setVisible(missing);
}

// Opens nothing when the host is gone or no folder comes back. No member is used after the wait,
// so the window may close while the choice is being made.
QCoro::Task<> WelcomeView::openRepository() {
    if (!m_host) co_return;
    QCoro::Task<std::optional<QString>> choice =
        RepositoryOpening::chooseRepository(m_host->folderChooser(), m_host->alerts());
    const std::optional<QString> root = co_await std::move(choice);
    if (root) WindowOpener::shared().openRepositoryWindow(*root);
}

// Takes the same steps as openRepository with the chooser for a new repository.
QCoro::Task<> WelcomeView::newRepository() {
    if (!m_host) co_return;
    QCoro::Task<std::optional<QString>> choice =
        RepositoryOpening::chooseNewRepository(m_host->folderChooser(), m_host->alerts());
    const std::optional<QString> root = co_await std::move(choice);
    if (root) WindowOpener::shared().openRepositoryWindow(*root);
}

} // namespace corvask
