/*
 * Two text fields with Cancel and Save that hand the trimmed name and URL to a callback given by
 * the owner. The editor runs no git command and does not close itself: the owner does both and
 * reports a running command through setBusy. One update method decides from the busy flag and both
 * texts whether Save can be pressed.
 */
#include "app/views/sheets/remote_editor.h"

#include "app/views/sheets/row_return.h"
#include "app/views/sheets/sheet_texts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace corvask {

// m_remote is declared before the fields, so it is already filled when they take their first texts
// from it.
RemoteEditor::RemoteEditor(Remote remote, Save save, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), m_remote(std::move(remote)), m_onSave(std::move(save)),
      m_name(new QLineEdit(m_remote.name)), m_url(new QLineEdit(m_remote.fetchURL)),
      m_cancel(new QPushButton(tr("Cancel"))), m_save(new QPushButton(tr("Save"))) {
    setObjectName(QStringLiteral("remoteEditor"));
    m_name->setAccessibleName(tr("Name"));
    m_url->setAccessibleName(tr("URL"));
    m_name->setFixedWidth(110);
    // Inside a dialog an auto-default button can be pressed by Return; here Return is handled by
    // the fields themselves.
    for (QPushButton* button : {m_cancel, m_save})
        button->setAutoDefault(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    row->addWidget(m_name);
    row->addWidget(m_url, 1);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    connect(m_name, &QLineEdit::textChanged, this, &RemoteEditor::update);
    connect(m_url, &QLineEdit::textChanged, this, &RemoteEditor::update);
    connect(m_cancel, &QPushButton::clicked, this, std::move(cancel));
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_save->isEnabled()) return;
        QCoro::Task<> saving =
            m_onSave(m_remote, SheetTexts::trimmed(m_name->text()), SheetTexts::trimmed(m_url->text()));
    });
    // Return goes through the button, and click() does nothing on a disabled one, so the checks in
    // update hold for the keyboard too.
    for (QLineEdit* field : {m_name, m_url})
        RowReturn::install(field, [this] { m_save->click(); });
    update();
}

void RemoteEditor::setBusy(bool busy) {
    m_busy = busy;
    update();
}

void RemoteEditor::update() {
    m_save->setEnabled(!m_busy && !SheetTexts::trimmed(m_name->text()).isEmpty() &&
                       !SheetTexts::trimmed(m_url->text()).isEmpty());
}

} // namespace corvask
