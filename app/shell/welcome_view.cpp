#include "app/shell/welcome_view.h"

#include "app/platform/git_installer.h"
#include "app/shell/corvask_app.h"
#include "app/shell/recent_row.h"
#include "app/shell/repository_opening.h"
#include "app/shell/window_opener.h"
#include "app/views/review/pen_rule.h"
#include "kit/error.h"
#include "kit/git/git_installation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QThreadPool>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace corvask {

namespace {

QLabel* text(const QString& words, int pixelSize, QFont::Weight weight, qreal inkAlpha, QWidget* parent) {
    auto* label = new QLabel(words, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    if (inkAlpha < 1) {
        QPalette colors = label->palette();
        QColor ink = colors.color(QPalette::WindowText);
        ink.setAlphaF(inkAlpha);
        colors.setColor(QPalette::WindowText, ink);
        label->setPalette(colors);
    }
    return label;
}

QPushButton* largeButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setMinimumHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

WelcomeView::WelcomeView(CorvaskApp* app, QWidget* parent)
    : QWidget(parent, Qt::Window), gitCheck(&GitInstallation::isInstalled), app(app) {
    setWindowTitle(QStringLiteral("Welcome to corvask"));
    setObjectName(QStringLiteral("welcome"));
    setFixedSize(fixedWidth, fixedHeight);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* rule = new PenRule(this);
    rule->setFixedHeight(36);
    header->addWidget(rule, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(QStringLiteral("corvask"), 24, QFont::Medium, 1, this));
    titles->addWidget(text(QStringLiteral("Review what your agents change."), 12, QFont::Normal, 0.7, this));
    header->addLayout(titles);
    header->addStretch();
    outer->addLayout(header);
    outer->addSpacing(24);

    m_notice = makeNotice();
    m_notice->hide();
    outer->addWidget(m_notice);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_open = largeButton(QStringLiteral("Open Repository…"), this);
    m_open->setDefault(true);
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
        text(QStringLiteral("Each repository opens in its own window, with its worktrees inside"), 11,
             QFont::Normal, 0.5, this));
    outer->addSpacing(32);

    auto* recentLabel = text(QStringLiteral("Recent"), 11, QFont::Medium, 0.5, this);
    recentLabel->setContentsMargins(8, 0, 0, 0);
    outer->addWidget(recentLabel);
    outer->addSpacing(4);

    emptyText = text(QStringLiteral("Repositories you open appear here"), 12, QFont::Normal, 0.5, this);
    emptyText->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(emptyText);

    list = new QScrollArea(this);
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    auto* rowsHolder = new QWidget(list);
    rowsHolder->setAutoFillBackground(false);
    rowsLayout = new QVBoxLayout(rowsHolder);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(2);
    rowsLayout->addStretch();
    list->setWidget(rowsHolder);
    list->hide();
    outer->addWidget(list, 1);
    outer->addStretch();

    connect(m_open, &QPushButton::clicked, this, [this] { openRepository(); });
    connect(m_new, &QPushButton::clicked, this, [this] { newRepository(); });
    connect(m_clone, &QPushButton::clicked, this, [this] {
        if (cloneAction) cloneAction();
    });
    auto* openKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this);
    connect(openKey, &QShortcut::activated, m_open, &QPushButton::click);
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), this);
    connect(quitKey, &QShortcut::activated, this, [this] {
        if (this->app) this->app->quit();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) checkGit();
    });
}

QWidget* WelcomeView::makeNotice() {
    auto* holder = new QWidget(this);
    auto* spaced = new QVBoxLayout(holder);
    spaced->setContentsMargins(0, 0, 0, 20);
    auto* notice = new QFrame(holder);
    spaced->addWidget(notice);
    notice->setObjectName(QStringLiteral("missingGitNotice"));
    auto* column = new QVBoxLayout(notice);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* title = text(QStringLiteral("corvask needs Git"), 13, QFont::Medium, 1, notice);
    QPalette warning = title->palette();
    warning.setColor(QPalette::WindowText, QColor(0xC2, 0x6A, 0x10));
    title->setPalette(warning);
    column->addWidget(title);
    auto* body =
        text(QStringLiteral("This computer has no Git yet. Your package manager can install it (for example: "
                            "sudo apt install git)."),
             12, QFont::Normal, 0.7, notice);
    body->setWordWrap(true);
    column->addWidget(body);
    auto* install = new QPushButton(QStringLiteral("Install Git…"), notice);
    connect(install, &QPushButton::clicked, this, [] {
        try {
            GitInstaller::install();
        } catch (const Error&) {
            // The notice already says how to install git by hand.
        }
    });
    column->addWidget(install, 0, Qt::AlignLeft);
    notice->setStyleSheet(QStringLiteral("#missingGitNotice { background: rgba(224, 145, 42, 0.14); "
                                         "border-radius: 10px; }"));
    return holder;
}

void WelcomeView::setCloneAction(std::function<void()> action) {
    cloneAction = std::move(action);
    m_clone->setEnabled(bool(cloneAction));
}

void WelcomeView::setRecents(const QStringList& urls) {
    for (RecentRow* row : rows())
        delete row;
    qsizetype at = 0;
    for (const QString& url : urls) {
        auto* row = new RecentRow(url, list->widget());
        connect(row, &QAbstractButton::clicked, this,
                [url] { WindowOpener::shared().openRepositoryWindow(url); });
        // The row goes away with the list it is removed from, so not while its menu runs.
        connect(row, &RecentRow::removeRequested, this, &WelcomeView::removeRequested, Qt::QueuedConnection);
        rowsLayout->insertWidget(int(at++), row);
    }
    emptyText->setVisible(urls.isEmpty());
    list->setVisible(!urls.isEmpty());
}

QList<RecentRow*> WelcomeView::rows() const {
    QList<RecentRow*> found;
    for (int i = 0; i < rowsLayout->count(); ++i)
        if (auto* row = qobject_cast<RecentRow*>(rowsLayout->itemAt(i)->widget())) found.append(row);
    return found;
}

void WelcomeView::styleProminentButton() {
    // The one filled button of the window: ink on canvas turned round.
    const QColor fill = palette().color(QPalette::WindowText);
    const QColor ink = palette().color(QPalette::Window);
    const QColor hover = fill.lightness() > 128 ? fill.darker(112) : fill.lighter(135);
    const QColor pressed = fill.lightness() > 128 ? fill.darker(125) : fill.lighter(160);
    m_open->setStyleSheet(QStringLiteral("QPushButton#prominent { background: %1; color: %2; border: none; "
                                         "border-radius: 6px; padding: 0 14px; min-height: 32px; }"
                                         "QPushButton#prominent:hover { background: %3; }"
                                         "QPushButton#prominent:pressed { background: %4; }")
                              .arg(fill.name(), ink.name(), hover.name(), pressed.name()));
}

void WelcomeView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_open) styleProminentButton();
}

void WelcomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (app) app->captureWindowActions();
    if (!checkedOnce) {
        checkedOnce = true;
        checkGit();
    }
}

QCoro::Task<> WelcomeView::checkGit() {
    QPointer<WelcomeView> alive(this);
    const std::function<bool()> check = gitCheck;
    QFuture<bool> future = QtConcurrent::run(QThreadPool::globalInstance(), check);
    const bool installed = co_await future;
    if (alive) alive->setGitMissing(!installed);
}

void WelcomeView::setGitMissing(bool missing) {
    if (m_gitMissing == missing) return;
    m_gitMissing = missing;
    m_notice->setVisible(missing);
}

QCoro::Task<> WelcomeView::openRepository() {
    if (!app) co_return;
    QCoro::Task<std::optional<QString>> choice =
        RepositoryOpening::chooseRepository(app->folderChooser(), app->alerts());
    const std::optional<QString> root = co_await std::move(choice);
    if (root) WindowOpener::shared().openRepositoryWindow(*root);
}

QCoro::Task<> WelcomeView::newRepository() {
    if (!app) co_return;
    QCoro::Task<std::optional<QString>> choice =
        RepositoryOpening::chooseNewRepository(app->folderChooser(), app->alerts());
    const std::optional<QString> root = co_await std::move(choice);
    if (root) WindowOpener::shared().openRepositoryWindow(*root);
}

} // namespace corvask
