/*
 * Keeps the list of remotes, which one is being edited, which one awaits a confirmed removal and
 * whether a command runs, and draws all rows anew from that state. The setters change one field
 * each and call rebuild. Add, save and remove run as static coroutines that mark the sheet busy,
 * wait for git, read the list again and clear the mark; a fetch does the same without reading the
 * list. After each wait they check the guarded pointer, because the sheet may have been closed
 * meanwhile.
 */
#include "app/views/sheets/remotes_sheet.h"

#include "app/model/branch_operations.h"
#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/hairline.h"
#include "app/ui/spinner.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/done_button.h"
#include "app/views/sheets/remote_editor.h"
#include "app/views/sheets/row_return.h"
#include "app/views/sheets/sheet_texts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace corvask {

namespace {

QFont semibold(TextStyle style) {
    QFont font = Font::style(style);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The title also becomes the object name, which is how rowButton finds a button; a changed title
// therefore changes the name to look for. Without auto-default, Return in a text field cannot
// press one of these buttons.
QPushButton* smallButton(const QString& title) {
    auto* button = new QPushButton(literalTitle(title));
    button->setObjectName(title);
    button->setAutoDefault(false);
    return button;
}

} // namespace

RemotesSheet::RemotesSheet(RepositoryState& model, SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_model(model), m_loading(new Spinner(14)),
      m_empty(new TokenLabel(tr("This repository has no remotes. Add one to push and fetch."),
                             Color::inkTertiary, Font::style(TextStyle::callout))),
      m_list(new QWidget), m_rows(new QVBoxLayout(m_list)), m_newName(new QLineEdit), m_newURL(new QLineEdit),
      m_add(smallButton(tr("Add Remote"))), m_done(new DoneButton(std::move(dismiss))) {
    setObjectName(QStringLiteral("remotesSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* title = new TokenLabel(tr("Remotes"), Color::ink, semibold(TextStyle::title3));
    title->setObjectName(QStringLiteral("sheetTitle"));
    column->addWidget(title);
    column->addWidget(m_loading, 0, Qt::AlignLeft);
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_list);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    m_newName->setAccessibleName(tr("Name"));
    m_newName->setFixedWidth(110);
    m_newURL->setAccessibleName(tr("URL"));
    m_newURL->setPlaceholderText(QStringLiteral("https://github.com/owner/name.git"));
    addRow->addWidget(m_newName);
    addRow->addWidget(m_newURL, 1);
    addRow->addWidget(m_add);
    column->addLayout(addRow);
    column->addWidget(m_done);

    connect(m_newName, &QLineEdit::textChanged, this, &RemotesSheet::updateAddRow);
    connect(m_newURL, &QLineEdit::textChanged, this, &RemotesSheet::updateAddRow);
    connect(m_add, &QPushButton::clicked, this, &RemotesSheet::add);
    for (QLineEdit* field : {m_newName, m_newURL})
        RowReturn::install(field, [this] { add(); });
    // Shows the spinner and sets the add row before the first list arrives, as m_remotes has no
    // value yet.
    rebuild();
    QCoro::Task<> loading = reload(QPointer(this), &m_model);
}

QCoro::Task<> RemotesSheet::reload(QPointer<RemotesSheet> sheet, RepositoryState* model) {
    QList<Remote> remotes = co_await BranchOperations::of(*model).loadRemotes();
    // Loading goes through setRemotes, so a list read after any command redraws the rows even if
    // the command failed.
    if (sheet) sheet->setRemotes(std::move(remotes));
}

QCoro::Task<> RemotesSheet::addThenReload(QPointer<RemotesSheet> sheet, RepositoryState* model, QString name,
                                          QString url) {
    // The coroutine runs at once up to its first wait, while the caller's sheet still exists, so
    // the pointer needs no check here.
    sheet->setBusy(true);
    const bool added = co_await BranchOperations::of(*model).addRemote(std::move(name), std::move(url));
    // After a failure the typed texts stay, so the user can correct them and press again.
    if (added && sheet) {
        sheet->m_newName->clear();
        sheet->m_newURL->clear();
    }
    // Still busy during the reload: the rows drawn from the new list start out disabled, and
    // setBusy(false) then draws them again enabled.
    co_await reload(sheet, model);
    if (sheet) sheet->setBusy(false);
}

QCoro::Task<> RemotesSheet::saveThenReload(QPointer<RemotesSheet> sheet, RepositoryState* model,
                                           Remote remote, QString name, QString url) {
    sheet->setBusy(true);
    const bool saved =
        co_await BranchOperations::of(*model).editRemote(std::move(remote), std::move(name), std::move(url));
    // Only a successful save closes the editor. It closes before the reload, as the remote may
    // come back under a new name that m_editing would not match.
    if (saved && sheet) sheet->setEditing(std::nullopt);
    co_await reload(sheet, model);
    if (sheet) sheet->setBusy(false);
}

QCoro::Task<> RemotesSheet::removeThenReload(QPointer<RemotesSheet> sheet, RepositoryState* model,
                                             QString name) {
    sheet->setBusy(true);
    co_await BranchOperations::of(*model).removeRemote(std::move(name));
    // The question goes away whether or not git removed the remote; after a failure the row
    // returns with its usual buttons.
    if (sheet) sheet->setRemoving(std::nullopt);
    co_await reload(sheet, model);
    if (sheet) sheet->setBusy(false);
}

QCoro::Task<> RemotesSheet::fetchThenIdle(QPointer<RemotesSheet> sheet, RepositoryState* model,
                                          QString name) {
    sheet->setBusy(true);
    QCoro::Task<> fetching = BranchOperations::of(*model).fetchRemote(std::move(name));
    co_await fetching;
    if (sheet) sheet->setBusy(false);
}

void RemotesSheet::add() {
    // Return in either field calls this directly, so the button's state has to be checked here.
    if (!m_add->isEnabled()) return;
    QString name = SheetTexts::trimmed(m_newName->text());
    // The first remote may be left unnamed. With an empty loaded list, an empty name and a URL
    // typed in, "origin" is added; while the list is still loading, or once it has an entry, a
    // name is required. updateAddRow follows the same rule.
    if (name.isEmpty() && m_remotes && m_remotes->isEmpty()) name = QStringLiteral("origin");
    QCoro::Task<> adding =
        addThenReload(QPointer(this), &m_model, name, SheetTexts::trimmed(m_newURL->text()));
}

void RemotesSheet::setBusy(bool busy) {
    // Returning early avoids a needless rebuild. A real change needs one, because makeRow reads
    // m_busy when it creates the buttons.
    if (m_busy == busy) return;
    m_busy = busy;
    rebuild();
}

void RemotesSheet::setRemotes(QList<Remote> remotes) {
    m_remotes = std::move(remotes);
    rebuild();
}

void RemotesSheet::setEditing(std::optional<QString> name) {
    m_editing = std::move(name);
    rebuild();
}

void RemotesSheet::setRemoving(std::optional<QString> name) {
    m_removing = std::move(name);
    rebuild();
}

QWidget* RemotesSheet::row(const QString& name) const {
    // Rows carry their remote's name as a property, set by makeRow or, for the editor, by rebuild.
    // Replaced rows lose their parent at once, so this finds only current ones even before the old
    // are deleted.
    for (QWidget* child : m_list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->property("remote").toString() == name) return child;
    return nullptr;
}

QPushButton* RemotesSheet::rowButton(const QString& name, const QString& title) const {
    QWidget* shown = row(name);
    return shown ? shown->findChild<QPushButton*>(title) : nullptr;
}

// Draws the rows from m_remotes, m_editing, m_removing and m_busy. Ordinary rows are thrown away
// and made again; the editor alone is carried over, in four steps: drop it if it no longer fits
// m_editing, take it out of the layout, put it back at its remote, and drop it if no remote
// claimed it.
void RemotesSheet::rebuild() {
    // The editor keeps the user's text while its remote stays in editing.
    if (m_editor && (!m_editing || *m_editing != m_editor->remote().name)) {
        m_editor->deleteLater();
        m_editor->setParent(nullptr);
        m_editor = nullptr;
    }
    // Taking away its parent also takes the editor out of the layout, so the loop below does not
    // delete it with the old rows.
    if (m_editor) m_editor->setParent(nullptr);
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // Later: the press that asked for the rebuild may come from a button of this very row.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Before the first load this is an empty list, and no rows are made.
    const QList<Remote> listed = m_remotes.value_or(QList<Remote>());
    for (const Remote& remote : listed) {
        QWidget* shown = nullptr;
        if (m_editing && *m_editing == remote.name) {
            // Made only when editing starts. Later rebuilds reuse it and refresh the remote and
            // the busy state, but not the texts in its fields.
            if (!m_editor)
                m_editor = new RemoteEditor(
                    remote,
                    [sheet = QPointer(this), model = &m_model](Remote listed, QString name, QString url) {
                        return saveThenReload(sheet, model, std::move(listed), std::move(name),
                                              std::move(url));
                    },
                    [this] { setEditing(std::nullopt); });
            // A failed save may have changed part of the remote already.
            m_editor->setRemote(remote);
            m_editor->setBusy(m_busy);
            m_editor->setProperty("remote", remote.name);
            shown = m_editor;
        } else {
            shown = makeRow(remote);
        }
        m_rows->addWidget(shown);
        // A widget is hidden when its parent changes, so the reused editor has to be shown again.
        shown->show();
        m_rows->addWidget(new Hairline);
    }
    // Adding the editor to the layout gave it a parent again, so having none here means the loop
    // met no remote of that name. Editing ends as well, otherwise m_editing would name a remote
    // that has no row.
    if (m_editor && !m_editor->parent()) {
        // Its remote is gone from the list.
        m_editor->deleteLater();
        m_editor = nullptr;
        m_editing.reset();
    }
    // Exactly one of the three is visible: the spinner without a value, the text for an empty
    // list, the rows otherwise.
    m_loading->setVisible(!m_remotes);
    m_empty->setVisible(m_remotes && m_remotes->isEmpty());
    m_list->setVisible(m_remotes && !m_remotes->isEmpty());
    updateAddRow();
}

QWidget* RemotesSheet::makeRow(const Remote& remote) {
    auto* row = new QWidget;
    row->setProperty("remote", remote.name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new TokenLabel(remote.name, Color::ink, semibold(TextStyle::body));
    name->setObjectName(QStringLiteral("name"));
    texts->addWidget(name);
    // Rows show the masked URL; only the editor gets the real one.
    auto* fetch = new ElidedLabel(Remote::maskingPassword(remote.fetchURL), Color::inkSecondary,
                                  Font::codeSmall(), Qt::ElideMiddle);
    fetch->setObjectName(QStringLiteral("fetchURL"));
    fetch->setSelectable(true);
    texts->addWidget(fetch);
    // A second line appears only where pushing goes somewhere other than fetching.
    if (remote.pushURL != remote.fetchURL) {
        auto* push = new ElidedLabel(tr("push: ") + Remote::maskingPassword(remote.pushURL),
                                     Color::inkTertiary, Font::codeSmall(), Qt::ElideMiddle);
        push->setObjectName(QStringLiteral("pushURL"));
        texts->addWidget(push);
    }
    line->addLayout(texts, 1);
    // The button handlers outlive the list that remote refers to, so they capture their own copy
    // of the name.
    const QString remoteName = remote.name;
    // First press sets m_removing, and the rebuild brings the row back with the question in place
    // of the usual buttons; only this second Remove starts the command. As m_removing holds one
    // name, asking about another remote withdraws the first question.
    if (m_removing && *m_removing == remote.name) {
        auto* ask = new TokenLabel(tr("Remove %1 and its remote branches?").arg(remote.name), Color::warning,
                                   Font::style(TextStyle::caption));
        ask->setObjectName(QStringLiteral("confirmation"));
        line->addWidget(ask);
        QPushButton* cancel = smallButton(tr("Cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] { setRemoving(std::nullopt); });
        QPushButton* remove = destructiveButton(tr("Remove"));
        remove->setObjectName(QStringLiteral("Remove"));
        remove->setAutoDefault(false);
        remove->setEnabled(!m_busy);
        connect(remove, &QPushButton::clicked, this, [this, remoteName] {
            QCoro::Task<> removing = removeThenReload(QPointer(this), &m_model, remoteName);
        });
        line->addWidget(cancel);
        line->addWidget(remove);
    } else {
        QPushButton* fetchButton = smallButton(tr("Fetch"));
        connect(fetchButton, &QPushButton::clicked, this, [this, remoteName] {
            QCoro::Task<> fetching = fetchThenIdle(QPointer(this), &m_model, remoteName);
        });
        QPushButton* edit = smallButton(tr("Edit"));
        connect(edit, &QPushButton::clicked, this, [this, remoteName] { setEditing(remoteName); });
        QPushButton* remove = smallButton(tr("Remove…"));
        connect(remove, &QPushButton::clicked, this, [this, remoteName] { setRemoving(remoteName); });
        for (QPushButton* button : {fetchButton, edit, remove}) {
            // One git command at a time: a second press would act twice, or on a remote just renamed.
            button->setEnabled(!m_busy);
            line->addWidget(button);
        }
    }
    return row;
}

void RemotesSheet::updateAddRow() {
    // True only for a list that is loaded and empty. Then the placeholder shows the name that
    // add() will fill in, and a URL alone is enough to enable the button; otherwise both texts
    // must be more than spaces.
    const bool none = m_remotes && m_remotes->isEmpty();
    m_newName->setPlaceholderText(none ? QStringLiteral("origin") : tr("name"));
    m_add->setEnabled(!m_busy && !SheetTexts::trimmed(m_newURL->text()).isEmpty() &&
                      (!SheetTexts::trimmed(m_newName->text()).isEmpty() || none));
}

} // namespace corvask
