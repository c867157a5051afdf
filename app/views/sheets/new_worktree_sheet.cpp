/*
 * Gathers a branch, start point, folder and optional session, then makes the worktree in a
 * coroutine that may outlast the sheet. The folder follows the branch name through suggestedPath
 * until the user edits it, and resolvedPath turns the shown text back into an absolute path on
 * Create. update sets the Task row and the Create button from the fields and m_working. create
 * sets m_working and starts creating, which on success starts the chosen session and closes the
 * sheet, and clears m_working if the sheet is still there.
 */
#include "app/views/sheets/new_worktree_sheet.h"

#include "app/model/branch_state.h"
#include "app/model/preferences.h"
#include "app/model/repository_pointer.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/sheet_dialog.h"
#include "kit/review/abbreviating_home.h"
#include "kit/sessions/session_kind.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

QString NewWorktreeSheet::suggestedPath(const QString& rootPath, const QString& branch, const QString& home) {
    return abbreviatingHome(WorktreeOperations::worktreeFolder(rootPath, branch), home);
}

QString NewWorktreeSheet::resolvedPath(const QString& typed, const QString& rootPath, const QString& home) {
    QString path = typed;
    // Only "~" alone or before a slash stands for the home folder: with home "/home/me", "~/wt"
    // becomes "/home/me/wt". A text such as "~other/wt" stays as it is and counts as relative.
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/"))) path = home + path.mid(1);
    if (QDir::isAbsolutePath(path)) return path;
    // The root is cleaned first because a trailing slash would make path() return the repository
    // itself. From "/src/app/" and "fix" come "/src/app", its parent "/src", and then "/src/fix".
    // The outer cleaning resolves any ".." in the typed part.
    return QDir::cleanPath(QFileInfo(QDir::cleanPath(rootPath)).path() + QLatin1Char('/') + path);
}

QDialog* NewWorktreeSheet::dialog(RepositoryState* model, std::optional<Commit> startingAt, QWidget* window) {
    return sheetDialog(window, width, QStringLiteral("newWorktreeSheet"),
                       [model, startingAt](SheetDismiss dismiss) {
                           return new NewWorktreeSheet(model, startingAt, std::move(dismiss));
                       });
}

NewWorktreeSheet::NewWorktreeSheet(RepositoryState* model, std::optional<Commit> startingAt,
                                   SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_model(model), m_startingAt(std::move(startingAt)), m_dismiss(std::move(dismiss)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    QFont titleFont = Font::style(TextStyle::title3);
    titleFont.setWeight(QFont::DemiBold);
    auto* title = new TokenLabel(QStringLiteral("New Worktree"), Color::ink, titleFont);
    title->setObjectName(QStringLiteral("sheetTitle")); // the dialog's title too
    stack->addWidget(title);

    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_branch = new QLineEdit;
    m_branch->setPlaceholderText(QStringLiteral("feature/short-name"));
    m_form->addRow(QStringLiteral("Branch"), m_branch);

    // The start point: the commit's full hash, else the default base, the current branch, the first
    // branch, or none at all.
    const QStringList branches = BranchState::of(*model).branches();
    if (m_startingAt) {
        // With a given commit the base is fixed: m_base stays null, and so does what baseField
        // returns.
        m_baseValue = m_startingAt->hash;
        auto* from = new QWidget;
        auto* row = new QHBoxLayout(from);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new ElidedLabel(m_startingAt->shortHash() + QLatin1Char(' ') + m_startingAt->subject,
                                       Color::inkSecondary, Font::style(TextStyle::body), Qt::ElideRight));
        m_form->addRow(QStringLiteral("From"), from);
    } else {
        if (BranchState::of(*model).defaultBase())
            m_baseValue = *BranchState::of(*model).defaultBase();
        else if (BranchState::of(*model).branch())
            m_baseValue = *BranchState::of(*model).branch();
        else if (!branches.isEmpty())
            m_baseValue = branches.first();
        m_base = new QComboBox;
        m_base->addItems(branches);
        // The chosen base need not be in the branch list; it is added so that findText below finds
        // it.
        if (!m_baseValue.isEmpty() && !branches.contains(m_baseValue)) m_base->addItem(m_baseValue);
        // Selected before the signal is connected, so filling the box cannot overwrite
        // m_baseValue. With no base at all nothing is found and the value stays empty.
        m_base->setCurrentIndex(m_base->findText(m_baseValue));
        connect(m_base, &QComboBox::currentTextChanged, this,
                [this](const QString& text) { m_baseValue = text; });
        m_form->addRow(QStringLiteral("From"), m_base);
    }

    m_path = new QLineEdit(suggestedPath(WorktreeState::of(*model).rootPath(), QString(), QDir::homePath()));
    QFont mono = Font::codeSmall();
    mono.setPixelSize(Font::style(TextStyle::callout).pixelSize());
    m_path->setFont(mono);
    m_form->addRow(QStringLiteral("Folder"), m_path);
    // textEdited fires for the user's typing but not for setText, so the suggestions written below
    // do not count as edits. Once set, the flag stays, even if the user clears the folder again.
    connect(m_path, &QLineEdit::textEdited, this, [this] {
        m_pathEdited = true;
        update();
    });
    connect(m_branch, &QLineEdit::textChanged, this, [this](const QString& branch) {
        if (!m_pathEdited)
            m_path->setText(suggestedPath(WorktreeState::of(*m_model).rootPath(), branch, QDir::homePath()));
        update();
    });

    m_start = new QComboBox;
    m_start->addItem(QStringLiteral("Nothing"), QString());
    for (SessionKind kind : SessionKinds::all)
        m_start->addItem(SessionKinds::title(kind), SessionKinds::rawValue(kind));
    // The item data holds the stored raw value, so the choice does not depend on the titles shown.
    const int storedIndex = m_start->findData(Preferences::shared().newWorktreeStart());
    // An unknown stored value selects nothing, and so starts nothing.
    m_start->setCurrentIndex(storedIndex);
    // Connected after the stored choice is selected, so merely opening the sheet does not write
    // the preference.
    connect(m_start, &QComboBox::currentIndexChanged, this, [this] {
        Preferences::shared().setNewWorktreeStart(m_start->currentData().toString());
        update();
    });
    m_form->addRow(QStringLiteral("Then start"), m_start);

    m_task = new QPlainTextEdit;
    m_task->setPlaceholderText(QStringLiteral("Optional. Typed into the agent; you press Return."));
    m_task->setTabChangesFocus(true);
    // Between two and five lines of text plus 12 pixels: a line spacing of 16 gives 44 to 92.
    const int line = m_task->fontMetrics().lineSpacing();
    m_task->setMinimumHeight(line * 2 + 12);
    m_task->setMaximumHeight(line * 5 + 12);
    m_form->addRow(QStringLiteral("Task"), m_task);
    stack->addLayout(m_form);

    auto* note = new TokenLabel(
        QStringLiteral("Ignored files listed in .worktreeinclude are copied into the new worktree."),
        Color::inkTertiary, Font::style(TextStyle::caption));
    note->setWordWrap(true);
    stack->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Otherwise Cancel would become the dialog's default button whenever it has the focus, and
    // Return would press it.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_dismiss) m_dismiss();
    });
    m_create = new QPushButton(QStringLiteral("Create"));
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, &NewWorktreeSheet::create);
    buttons->addWidget(cancel);
    buttons->addWidget(m_create);
    stack->addLayout(buttons);
    // Has to come after all fields are made, since update reads the start box, the form, the task
    // and the button.
    update();
}

void NewWorktreeSheet::update() {
    const QString start = m_start->currentData().toString();
    const bool agent = start == QStringLiteral("claude") || start == QStringLiteral("codex");
    // Hiding the row keeps its text, so a task survives a change of the start choice and back.
    m_form->setRowVisible(m_task, agent);
    m_create->setEnabled(!m_working && !m_branch->text().isEmpty() && !m_path->text().isEmpty());
}

void NewWorktreeSheet::create() {
    if (!m_create->isEnabled()) return;
    // Set before the coroutine starts, so a second click finds the button disabled.
    m_working = true;
    update();
    // The fields are read now and passed by value, so later edits do not affect the running
    // operation. An empty base is passed as none.
    creating(m_branch->text(),
             resolvedPath(m_path->text(), WorktreeState::of(*m_model).rootPath(), QDir::homePath()),
             m_baseValue.isEmpty() ? std::nullopt : std::optional(m_baseValue),
             m_start->currentData().toString(), m_task->toPlainText());
}

// Runs at once up to its first wait, as QCoro tasks do, so create can drop the returned task.
// After the wait the sheet may be gone, and up to the check of self only locals and parameters are
// used.
QCoro::Task<> NewWorktreeSheet::creating(QString branch, QString path, std::optional<QString> base,
                                         QString start, QString task) {
    // These three are taken before the wait: self and owner turn null when their objects go, and
    // close is a copy that works without the sheet.
    QPointer<NewWorktreeSheet> self(this);
    RepositoryPointer owner(m_model);
    SheetDismiss close = m_dismiss;
    QCoro::Task<bool> adding = WorktreeOperations::of(*m_model).createWorktree(branch, path, base);
    const bool made = co_await adding;
    if (made && owner) {
        const std::optional<SessionKind> kind = SessionKinds::fromRawValue(start);
        // A shell takes no task, so any text left in the hidden field is not passed on.
        if (kind == SessionKind::shell)
            WorktreeOperations::of(*owner).startAgent(*kind, QString());
        else if (kind)
            WorktreeOperations::of(*owner).startAgent(*kind, task);
        if (close) close();
    }
    // Closing may have deleted the sheet, so this check has to follow it. After a failure the
    // sheet is still open, and Create is enabled again for another try.
    if (!self) co_return;
    m_working = false;
    update();
}

} // namespace corvask
