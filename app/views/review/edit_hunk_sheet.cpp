/*
 * Lets the user rewrite one hunk's text and stages the result through ReviewOperations. The
 * constructor fills the editor from the HunkEdit it is given, and the Stage button leads through
 * stage, which locks out a second press, to the coroutine stageThenClose, which waits for the
 * staging and then accepts the dialog. Cancel rejects it without touching the model.
 */
#include "app/views/review/edit_hunk_sheet.h"

#include "app/model/review_operations.h"
#include "app/ui/field_well.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"
#include "app/ui/tokens.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

// Shows the file name only: "src/ui/main.cpp" gives "main.cpp". Without a slash lastIndexOf
// returns -1, so mid starts at 0 and keeps the whole path.
QString EditHunkSheet::title(const QString& path) {
    return QStringLiteral("Edit and stage a hunk of ") + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

EditHunkSheet::EditHunkSheet(RepositoryState* model, const HunkEdit& edit, QWidget* parent)
    : QDialog(parent), m_model(model), m_edit(edit) {
    setObjectName(QStringLiteral("editHunkSheet"));
    setWindowTitle(title(edit.path));
    setFixedWidth(620);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    QFont heading = Font::style(TextStyle::title3);
    heading.setWeight(QFont::DemiBold);
    stack->addWidget(new TokenLabel(title(edit.path), Color::ink, heading, this));
    auto* explanation = new TokenLabel(
        QStringLiteral("What you write here is staged in place of these lines. The file in the worktree "
                       "keeps its own version, so the difference stays unstaged."),
        Color::inkSecondary, Font::style(TextStyle::callout), this);
    explanation->setWordWrap(true);
    stack->addWidget(explanation);

    auto* well = new FieldWell(this, 6, Color::border);
    well->setMinimumHeight(200);
    well->setMaximumHeight(420);
    auto* inside = new QVBoxLayout(well);
    inside->setContentsMargins(6, 6, 6, 6);
    m_editor = new QPlainTextEdit(well);
    m_editor->setObjectName(QStringLiteral("hunkText"));
    m_editor->setFont(Font::code());
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setTabChangesFocus(false);
    // The well shows through: the editor draws no background of its own.
    m_editor->setAutoFillBackground(false);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setPlainText(edit.original);
    inside->addWidget(m_editor);
    stack->addWidget(well, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // A push button in a dialog takes over as default when it gets the focus; with this off,
    // Return stays with Stage.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_stage = new QPushButton(QStringLiteral("Stage"), this);
    m_stage->setDefault(true);
    connect(m_stage, &QPushButton::clicked, this, &EditHunkSheet::stage);
    buttons->addWidget(m_stage);
    stack->addLayout(buttons);
    m_editor->setFocus();
}

void EditHunkSheet::stage() {
    if (m_working) return;
    // Once pressed it stays disabled, so a second press cannot stage twice.
    m_working = true;
    m_stage->setEnabled(false);
    stageThenClose(m_editor->toPlainText());
}

// The text is taken by value, so the coroutine keeps its own copy while suspended. The sheet may
// be destroyed during the wait, so self is tested before the dialog is touched again. With the
// model gone nothing is staged and the sheet simply closes.
QCoro::Task<> EditHunkSheet::stageThenClose(QString text) {
    QPointer<EditHunkSheet> self(this);
    if (m_model) {
        QCoro::Task<> staging = ReviewOperations::of(*m_model).stageHunkEdit(m_edit.path, m_edit.hunk, text);
        co_await std::move(staging);
    }
    if (self) self->accept();
}

} // namespace corvask
