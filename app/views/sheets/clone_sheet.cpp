/*
 * Asks for a URL, a parent folder and a folder name, clones on the network pool and opens the
 * result. Edits, the folder choice and the end of a clone all lead to update(), which works out
 * the fact line, the spinner and the button from the fields, m_failure and m_cloning. Waiting for
 * the folder panel and for the clone happens in coroutines that can outlive the sheet, so each
 * checks a guarded pointer before it touches a member again.
 */
#include "app/views/sheets/clone_sheet.h"
#include "app/model/network_pool.h"

#include "app/model/git_pool.h"
#include "app/model/preferences.h"
#include "app/model/window_opener.h"
#include "app/platform/folder_chooser.h"
#include "app/ui/font.h"
#include "app/ui/spinner.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_texts.h"
#include "kit/error.h"
#include "kit/git/repository.h"
#include "kit/history/clone.h"
#include "kit/review/abbreviating_home.h"

#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

// For display only; m_parentPath keeps the full path, which is what the clone uses.
QString shown(const QString& path) {
    return abbreviatingHome(path, QDir::homePath());
}

} // namespace

CloneSheet::CloneSheet(SheetDismiss dismiss, FolderChooser* chooser, Opener opener, QWidget* parent)
    : QWidget(parent), m_dismiss(std::move(dismiss)), m_chooser(chooser), m_opener(std::move(opener)),
      m_parentPath(Preferences::shared().cloneParent()) {
    // m_chooser is the one used from here on. It points either to the caller's chooser, which has
    // to outlive the sheet, or to the one the sheet owns.
    if (!m_chooser) {
        m_ownChooser = std::make_unique<DialogFolderChooser>(this);
        m_chooser = m_ownChooser.get();
    }
    if (!m_opener) m_opener = [](const QString& root) { WindowOpener::shared().openRepositoryWindow(root); };

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    QFont titleFont = Font::style(TextStyle::title3);
    titleFont.setWeight(QFont::DemiBold);
    auto* title = new TokenLabel(QStringLiteral("Clone a Repository"), Color::ink, titleFont);
    title->setObjectName(QStringLiteral("sheetTitle")); // the dialog's title too
    stack->addWidget(title);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_url = new QLineEdit;
    m_url->setPlaceholderText(QStringLiteral("https://github.com/owner/name.git"));
    form->addRow(QStringLiteral("URL"), m_url);
    auto* into = new QHBoxLayout;
    m_into = new QLineEdit(shown(m_parentPath));
    m_into->setEnabled(false);
    m_choose = new QPushButton(QStringLiteral("Choose…"));
    m_choose->setAutoDefault(false);
    into->addWidget(m_into, 1);
    into->addWidget(m_choose);
    form->addRow(QStringLiteral("Into"), into);
    m_name = new QLineEdit;
    form->addRow(QStringLiteral("Folder"), m_name);
    stack->addLayout(form);

    m_fact = new Fact(QStringLiteral("folder"), QString());
    stack->addWidget(m_fact);
    m_buttons = new SheetButtons(m_dismiss);
    m_spinner = new Spinner(16);
    m_clone = m_buttons->addAction(QStringLiteral("Clone"));
    m_buttons->setDefaultAction(m_clone);
    if (auto* row = qobject_cast<QBoxLayout*>(m_buttons->layout())) row->insertWidget(0, m_spinner);
    stack->addWidget(m_buttons);

    connect(m_url, &QLineEdit::textChanged, this, [this](const QString& url) {
        // setText() emits textChanged but not textEdited, so filling in the name does not count as
        // naming by hand. A URL that yields no name empties the field, and problem() then asks for
        // one.
        if (!m_namedByHand) m_name->setText(Clone::folderName(url).value_or(QString()));
        update();
    });
    // From the first edit by the user, even one that clears the field, the URL no longer changes
    // the name.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_namedByHand = true; });
    connect(m_name, &QLineEdit::textChanged, this, &CloneSheet::update);
    connect(m_choose, &QPushButton::clicked, this, &CloneSheet::chooseParent);
    connect(m_clone, &QPushButton::clicked, this, &CloneSheet::clone);
    update();
}

// Defined here, where FolderChooser is a complete type; the header only declares it, and the
// unique_ptr needs the whole type to delete it.
CloneSheet::~CloneSheet() = default;

// cleanPath() folds doubled slashes: the parent "/home/me/src/" with the name "tool" gives
// "/home/me/src/tool". An empty name gives the parent itself, which problem() turns down before it
// looks at the disk.
QString CloneSheet::destination() const {
    return QDir::cleanPath(m_parentPath + QLatin1Char('/') + SheetTexts::trimmed(m_name->text()));
}

std::optional<QString> CloneSheet::problem() const {
    // An empty URL is not reported as a problem, so an untouched sheet shows no warning; update()
    // keeps the button off with a test of its own.
    if (SheetTexts::trimmed(m_url->text()).isEmpty()) return std::nullopt;
    const QString name = SheetTexts::trimmed(m_name->text());
    // "." and ".." would clone into the parent folder or above it.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        return QStringLiteral("Choose a folder name.");
    const QDir folder(destination());
    // A folder that exists but is empty may be cloned into. Hidden and system entries count, so
    // one holding nothing but ".git" is not empty.
    if (folder.exists() &&
        !folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return shown(destination()) + QStringLiteral(" already exists and is not empty.");
    return std::nullopt;
}

FactLine CloneSheet::fact() const {
    return {m_fact->symbol(), m_fact->text(), m_fact->warning()};
}

// Hides QWidget::update(). A failure comes before a problem in the fact line and stays through
// later edits until clone() clears it, but it does not disable the button, so the user can try
// again.
void CloneSheet::update() {
    const std::optional<QString> blocked = problem();
    if (m_failure)
        m_fact->set(QStringLiteral("exclamationmark.triangle"), *m_failure, true);
    else if (blocked)
        m_fact->set(QStringLiteral("exclamationmark.triangle"), *blocked, true);
    else
        m_fact->set(QStringLiteral("folder"),
                    QStringLiteral("Clones into %1 and opens it.").arg(shown(destination())));
    m_into->setText(shown(m_parentPath));
    m_spinner->setVisible(m_cloning);
    m_clone->setEnabled(!m_cloning && !SheetTexts::trimmed(m_url->text()).isEmpty() && !blocked);
}

void CloneSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The destination can change on disk while the sheet waits: look again whenever its window comes back.
    if (QWidget* shownIn = window(); shownIn != m_watchedWindow) {
        // The guarded pointer is null if the old window has been destroyed; otherwise the filter
        // moves, so that only the current window is watched.
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = shownIn;
        m_watchedWindow->installEventFilter(this);
    }
    update();
}

bool CloneSheet::eventFilter(QObject* watched, QEvent* event) {
    // Sent when the window gains and when it loses activation; both read the disk again. The event
    // itself is passed on.
    if (watched == m_watchedWindow && event->type() == QEvent::ActivationChange) update();
    return QWidget::eventFilter(watched, event);
}

void CloneSheet::chooseParent() {
    // A QCoro task starts at once and runs on when its handle is dropped, so nothing has to keep
    // it.
    choosingParent();
}

QCoro::Task<> CloneSheet::choosingParent() {
    // The panel is awaited: the sheet may be closed, and gone, by the answer.
    QPointer<CloneSheet> self(this);
    QCoro::Task<std::optional<QString>> choosing = m_chooser->chooseFolder(
        {QString::fromUtf8("Choose where the repository's folder goes"), QString::fromUtf8("Choose"), true});
    const std::optional<QString> chosen = co_await choosing;
    // Cancelling the panel or getting an empty path leaves the parent folder as it was.
    if (!self || !chosen || chosen->isEmpty()) co_return;
    m_parentPath = *chosen;
    // The constructor reads this back, so the next sheet starts in the same folder.
    Preferences::shared().setCloneParent(m_parentPath);
    update();
}

void CloneSheet::clone() {
    // update() turns the button off while a clone runs and while a problem stands, so this one
    // test also covers direct calls to clone().
    if (!m_clone->isEnabled()) return;
    m_cloning = true;
    m_failure.reset();
    update();
    cloning(SheetTexts::trimmed(m_url->text()), destination());
}

// The parameters are taken by value and so live in the coroutine; references would dangle after
// the first wait.
QCoro::Task<> CloneSheet::cloning(QString url, QString destination) {
    QPointer<CloneSheet> self(this);
    // Kept by the task: a Cancel during the clone still opens what it made.
    const SheetDismiss close = m_dismiss;
    const Opener open = m_opener;
    std::optional<QString> failure;
    QString root;
    auto running = onGitPool([url, destination] { return Clone::clone(url, destination).git.directory(); },
                             networkPool());
    try {
        root = co_await running;
    } catch (const Error& error) {
        // Caught before std::exception so that the kit's own errors give their description.
        failure = error.errorDescription();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (!failure) {
        if (close) close();
        open(QDir::cleanPath(QFileInfo(root).absoluteFilePath()));
    }
    // Closing may have destroyed the sheet, so the code above uses only the task's own copies;
    // members are touched only after this check.
    if (!self) co_return;
    m_cloning = false;
    m_failure = failure;
    update();
}

} // namespace corvask
