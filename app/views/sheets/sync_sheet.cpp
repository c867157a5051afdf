#include "app/views/sheets/sync_sheet.h"

#include "app/model/repository_model.h"
#include "app/views/sheets/commit_column.h"
#include "app/views/sheets/rebase_facts.h"
#include "app/views/sheets/rebase_sheet.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_texts.h"
#include "kit/history/merge_style.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

SyncSheet::SyncSheet(RepositoryModel* model, SheetDismiss dismiss, QWidget* parent)
    : OperationSheet(std::move(dismiss), parent), model(model) {
    for (auto changed : {&RepositoryModel::branchChanged, &RepositoryModel::trackingChanged,
                         &RepositoryModel::selectedPathChanged})
        connect(model, changed, this, &SyncSheet::render);
    followAgents(model);
    render();
    load();
}

void SyncSheet::setRebasing(bool rebasing) {
    if (m_rebasing == rebasing) return;
    m_rebasing = rebasing;
    render();
}

QCoro::Task<> SyncSheet::load() {
    QPointer<SyncSheet> self(this);
    const QString worktree = model->selectedPath();
    QCoro::Task<std::optional<RebasePreview>> reading = model->rebasePreview(SheetTexts::upstream(*model));
    std::optional<RebasePreview> read = co_await reading;
    if (!self) co_return;
    preview = std::move(read);
    failed = !preview;
    render();
    if (failed) co_return;
    QCoro::Task<int> counting = countPutAside(this, worktree);
    const int count = co_await counting;
    if (!self) co_return;
    uncommitted = count;
    render();
}

void SyncSheet::build(QVBoxLayout* stack) {
    const QString branch = SheetTexts::branch(*model);
    const QString upstream = SheetTexts::upstream(*model);
    addTitle(stack, QStringLiteral("%1 and %2 have both moved").arg(branch, upstream));
    if (failed) {
        addFact(stack, QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Could not read what the rebase would replay."), true);
    } else if (!preview) {
        addSpinner(stack);
    } else {
        const QString replayed = SheetTexts::commits(preview->replayed.size());
        addText(stack,
                QStringLiteral("You have %1 %2 does not, and it has %3 you do not, such as a push from "
                               "another computer or a fix made on GitHub.")
                    .arg(replayed, upstream, SheetTexts::commits(preview->incoming.size())));
        stack->addWidget(
            new CommitColumn(QStringLiteral("On %1, not here").arg(upstream), preview->incoming));
        QList<Commit> newestFirst(preview->replayed.crbegin(), preview->replayed.crend());
        stack->addWidget(new CommitColumn(QStringLiteral("Here, not on %1").arg(upstream), newestFirst));
        addChoices<bool>(stack,
                         {{true, QStringLiteral("Rebase your %1 on top of %2").arg(replayed, upstream)},
                          {false, QStringLiteral("Merge %1 into %2").arg(upstream, branch)}},
                         m_rebasing, [this](bool rebasing) { setRebasing(rebasing); });
        addFacts(stack, RebaseFacts::lines(preview->conflicts, uncommitted, SheetTexts::agentAtWork(*model)));
    }
    SheetButtons* row = addButtons(stack);
    QPushButton* ask = row->addAction(QStringLiteral("Ask Agent to Sync"));
    connect(ask, &QPushButton::clicked, this, &SyncSheet::askAgent);
    QPushButton* run = row->addAction(m_rebasing ? QStringLiteral("Rebase") : QStringLiteral("Merge"));
    run->setEnabled(!working && preview);
    row->setDefaultAction(run);
    connect(run, &QPushButton::clicked, this, &SyncSheet::run);
}

void SyncSheet::run() {
    if (working || !preview) return;
    working = true;
    render();
    const QString upstream = SheetTexts::upstream(*model);
    thenDismiss(m_rebasing ? model->rebase(upstream) : model->merge(upstream, MergeStyle::standard),
                dismissAction());
}

void SyncSheet::askAgent() {
    const QString message = QStringLiteral("%1 and %2 have diverged.")
                                .arg(SheetTexts::branch(*model), SheetTexts::upstream(*model));
    model->sendRequest(model->pullFailureRequest(message));
    dismiss();
}

} // namespace corvask
