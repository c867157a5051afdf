/*
 * Builds the column shared by the confirmation sheets and drives it while their action runs. The
 * constructor places the title and the buttons, and subclasses slot their own widgets between the
 * two with addItem(). When the user confirms, a subclass calls closeAfter() or closeOnSuccess(),
 * which raise `working` and then pass the operation and the dismiss callback to
 * closeWhenGitEnds().
 */
#include "app/views/sheets/confirmation_sheet.h"

#include "app/ui/font.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/close_when_git_ends.h"

#include <QVBoxLayout>

namespace corvask {

namespace {

TokenLabel* wrappedLabel(const QString& text, Color color, TextStyle style) {
    auto* label = new TokenLabel(text, color, Font::style(style));
    label->setWordWrap(true);
    return label;
}

} // namespace

ConfirmationSheet::ConfirmationSheet(const QString& title, SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_dismiss(std::move(dismiss)),
      m_title(new TokenLabel(title, Color::ink,
                             [] {
                                 QFont font = Font::style(TextStyle::title3);
                                 font.setWeight(QFont::DemiBold);
                                 return font;
                             }())),
      m_buttons(new SheetButtons(m_dismiss)), m_column(new QVBoxLayout(this)) {
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setWordWrap(true);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_column->addWidget(m_title);
    m_column->addWidget(m_buttons);
}

QString ConfirmationSheet::title() const {
    return m_title->text();
}

void ConfirmationSheet::setTitle(const QString& title) {
    m_title->setText(title);
}

void ConfirmationSheet::setWorking(bool working) {
    // Only a real change emits, so slots that re-read working() run once per transition.
    if (m_working == working) return;
    m_working = working;
    Q_EMIT workingChanged();
}

void ConfirmationSheet::dismiss() const {
    if (m_dismiss) m_dismiss();
}

TokenLabel* ConfirmationSheet::explanation(const QString& text) {
    return wrappedLabel(text, Color::inkSecondary, TextStyle::callout);
}

TokenLabel* ConfirmationSheet::caption(const QString& text) {
    return wrappedLabel(text, Color::inkTertiary, TextStyle::caption);
}

void ConfirmationSheet::addItem(QWidget* item) {
    // The index is looked up on each call, so items keep the order they were added in: the first
    // lands at 1, right after the title, the next at 2.
    m_column->insertWidget(m_column->indexOf(m_buttons), item);
}

void ConfirmationSheet::closeAfter(RepositoryState& model, const std::function<QCoro::Task<>()>& start) {
    // Raised before the operation begins, so slots on workingChanged have already disabled the
    // buttons and a second click cannot start it again.
    setWorking(true);
    closeWhenGitEnds(model, start, m_dismiss);
}

void ConfirmationSheet::closeAfter(RepositoryState& model, const std::function<QCoro::Task<bool>()>& start) {
    setWorking(true);
    closeWhenGitEnds(model, start, m_dismiss);
}

void ConfirmationSheet::closeOnSuccess(RepositoryState& model,
                                       const std::function<QCoro::Task<bool>()>& start) {
    setWorking(true);
    // The callback may run after the sheet was closed and destroyed, hence the QPointer instead of
    // a plain `this`.
    closeWhenGitEnds(model, start, m_dismiss, true, [sheet = QPointer(this)] {
        if (sheet) sheet->setWorking(false);
    });
}

} // namespace corvask
