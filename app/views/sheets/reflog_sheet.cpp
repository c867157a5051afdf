/*
 * Reads the reflog in the background and shows a spinner, then either the list or a line saying it
 * is empty. The constructor builds and wires the widgets and starts load, which ends in
 * showEntries. A chosen entry leads to another sheet, set on the history model: a new branch needs
 * only the entry's hash, while a reset first has to fetch the commit. Both coroutines are static
 * and get what they need as arguments, so they do not depend on the sheet staying open.
 */
#include "app/views/sheets/reflog_sheet.h"

#include "app/model/history_model.h"
#include "app/model/history_operations.h"
#include "app/model/history_state.h"
#include "app/ui/font.h"
#include "app/ui/spinner.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/done_button.h"
#include "app/views/sheets/reflog_row.h"
#include "kit/history/pending_operation.h"

#include <QVBoxLayout>

namespace corvask {

namespace {

constexpr int listHeight = 360;

} // namespace

ReflogSheet::ReflogSheet(HistoryState& state, HistoryModel& history, SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_state(state), m_history(history), m_loading(new Spinner(14)),
      m_empty(new TokenLabel(tr("Nothing yet."), Color::inkTertiary, Font::style(TextStyle::body))),
      m_list(new ReflogList), m_done(new DoneButton(std::move(dismiss))) {
    setObjectName(QStringLiteral("reflogSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QFont titleFont = Font::style(TextStyle::title3);
    titleFont.setWeight(QFont::DemiBold);
    auto* title = new TokenLabel(tr("Reflog"), Color::ink, titleFont);
    title->setObjectName(QStringLiteral("sheetTitle"));
    column->addWidget(title);
    auto* hint =
        new TokenLabel(tr("Every place HEAD has been in this worktree. A commit no branch keeps any more "
                          "can be found here and brought back."),
                       Color::inkSecondary, Font::style(TextStyle::callout));
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addWidget(m_loading, 0, Qt::AlignLeft);
    column->addWidget(m_empty);
    m_list->setFixedHeight(listHeight);
    column->addWidget(m_list);
    column->addWidget(m_done);
    m_empty->hide();
    m_list->hide();

    // The signal reports only later changes, so the same lambda is also run once below to set the
    // list's first state.
    const auto pending = [this] { m_list->setCanReset(!m_state.pendingOperation()); };
    connect(&m_state, &HistoryState::pendingOperationChanged, this, pending);
    pending();
    connect(m_list, &ReflogList::newBranch, this, &ReflogSheet::newBranch);
    connect(m_list, &ReflogList::resetHere, this, &ReflogSheet::resetHere);
    // Started last, since showEntries works on the widgets and their visibility set above.
    QCoro::Task<> loading = load(QPointer(this), &m_state);
}

QCoro::Task<> ReflogSheet::load(QPointer<ReflogSheet> sheet, HistoryState* state) {
    QList<ReflogEntry> entries = co_await state->operations().reflogEntries();
    // The sheet may have been closed while git was reading; the entries are then dropped.
    if (sheet) sheet->showEntries(std::move(entries));
}

void ReflogSheet::showEntries(QList<ReflogEntry> entries) {
    m_entries = std::move(entries);
    m_loading->hide();
    // An empty result is still a value in m_entries, which tells a finished load without entries
    // from one still running.
    m_empty->setVisible(m_entries->isEmpty());
    m_list->setVisible(!m_entries->isEmpty());
    m_list->setEntries(*m_entries);
}

void ReflogSheet::newBranch(const ReflogEntry& entry) {
    // With hash "1a2b3c4d5e" and message "commit: fix" the branch sheet gets the full hash and the
    // text "1a2b3c4 commit: fix".
    m_history.setSheet(
        BranchSheet::newBranch(entry.hash, ReflogRow::shortHash(entry) + QLatin1Char(' ') + entry.message));
}

void ReflogSheet::resetHere(const ReflogEntry& entry) {
    // Checked again here because this method is public and can be called without the list.
    if (m_state.pendingOperation()) return;
    QCoro::Task<> opening = openReset(&m_state, &m_history, entry.hash);
}

QCoro::Task<> ReflogSheet::openReset(HistoryState* state, HistoryModel* history, QString hash) {
    // Not tied to the sheet: the reset sheet opens when the commit arrives.
    const std::optional<Commit> commit = co_await state->operations().reflogCommit(std::move(hash));
    // Without a commit no sheet opens and the history model is left as it was.
    if (commit) history->setSheet(BranchSheet::reset(*commit));
}

} // namespace corvask
