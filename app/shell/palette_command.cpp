#include "app/shell/palette_command.h"

#include "app/model/repository_model.h"

#include <QClipboard>
#include <QGuiApplication>

namespace corvask {

namespace {

using Model = RepositoryModel;

bool always(const Model&) {
    return true;
}

bool stashable(const Model& model) {
    return model.scope() == DiffScope::uncommitted && !model.changes().isEmpty();
}

bool stageableChanges(const Model& model) {
    if (model.ignoresWhitespace()) return false;
    return std::any_of(model.changes().begin(), model.changes().end(),
                       [](const FileChanges& each) { return each.unstaged || each.isUntracked; });
}

bool stagedChanges(const Model& model) {
    return !model.ignoresWhitespace() && model.hasStagedChanges();
}

std::function<void(Model&)> task(QCoro::Task<> (Model::*operation)()) {
    return [operation](Model& model) {
        startMainActorTask(model, [operation](Model& target) { return (target.*operation)(); });
    };
}

} // namespace

QString PaletteCommand::keys() const {
    return chord ? KeyChords::text(*chord) : QString();
}

void startMainActorTask(RepositoryModel& model,
                        const std::function<QCoro::Task<>(RepositoryModel& model)>& operation) {
    // A dropped task runs on to its end on its own.
    QCoro::Task<> running = operation(model);
}

const QList<PaletteCommand>& PaletteCommand::all() {
    static const QList<PaletteCommand> table = {
        {QObject::tr("Refresh"), ChordId::refresh, always, task(&Model::refresh)},
        {QObject::tr("Stage All"), std::nullopt, stageableChanges, task(&Model::stageAll)},
        {QObject::tr("Unstage All"), std::nullopt, stagedChanges, task(&Model::unstageAll)},
        {QObject::tr("Stash Changes\u2026"), std::nullopt, stashable,
         [](Model& model) { model.setAsksToStash(true); }},
        {QObject::tr("Pop Stash"), std::nullopt, [](const Model& model) { return model.stashCount() > 0; },
         task(&Model::popStash)},
        {QObject::tr("Undo Last Commit"), std::nullopt,
         [](const Model& model) { return model.canUndoLastCommit(); }, task(&Model::undoLastCommit)},
        {QObject::tr("Copy Worktree Path"), std::nullopt, always,
         [](Model& model) { QGuiApplication::clipboard()->setText(model.selectedPath()); }},
    };
    return table;
}

} // namespace corvask
