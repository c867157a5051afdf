#pragma once

#include "app/model/commit_selection.h"
#include "kit/history/branch_ref.h"
#include "kit/history/commit.h"
#include "kit/history/commit_operation.h"
#include "kit/history/stash.h"

#include <QString>
#include <optional>
#include <variant>

namespace corvask {

// The sheet shown over the history pane. Two values with the same id are the same sheet; values are
// never compared, so storing one always tells the pane.
class BranchSheet {
  public:
    enum class Kind : quint8 {
        switchTo,
        newBranch,
        rename,
        delete_,
        track,
        merge,
        commit,
        stashBranch,
        dropStash,
        newTag,
        rebase,
        interactiveRebase,
        deleteTag,
        reset,
        deleteRemoteBranch,
        cleanUp,
        submodules,
        remotes,
        reflog,
    };

    struct CommitPayload {
        CommitOperation operation;
        CommitSelection selection;
    };

    static BranchSheet switchTo(QString branch) { return {Kind::switchTo, std::move(branch)}; }
    // `start` is the revision, `label` how the sheet shows it; only the start names the sheet.
    static BranchSheet newBranch(QString start, QString label) {
        return {Kind::newBranch, std::move(start), std::move(label)};
    }
    static BranchSheet rename(QString branch) { return {Kind::rename, std::move(branch)}; }
    static BranchSheet delete_(QString branch) { return {Kind::delete_, std::move(branch)}; }
    static BranchSheet track(BranchRef remoteBranch) { return {Kind::track, std::move(remoteBranch)}; }
    static BranchSheet merge(QString branch) { return {Kind::merge, std::move(branch)}; }
    static BranchSheet commit(CommitOperation operation, CommitSelection selection) {
        return {Kind::commit, CommitPayload{operation, std::move(selection)}};
    }
    static BranchSheet stashBranch(Stash stash) { return {Kind::stashBranch, std::move(stash)}; }
    static BranchSheet dropStash(Stash stash) { return {Kind::dropStash, std::move(stash)}; }
    static BranchSheet newTag(QString start, QString label) {
        return {Kind::newTag, std::move(start), std::move(label)};
    }
    static BranchSheet rebase(QString target) { return {Kind::rebase, std::move(target)}; }
    static BranchSheet interactiveRebase(Commit base) { return {Kind::interactiveRebase, std::move(base)}; }
    // The tag as its row showed it: the deletion is pinned to the commit it named.
    static BranchSheet deleteTag(BranchRef tag) {
        BranchSheet sheet(Kind::deleteTag, tag.name);
        sheet.payload = std::move(tag);
        return sheet;
    }
    static BranchSheet reset(Commit commit) { return {Kind::reset, std::move(commit)}; }
    static BranchSheet deleteRemoteBranch(BranchRef ref) {
        return {Kind::deleteRemoteBranch, std::move(ref)};
    }
    static BranchSheet cleanUp() { return {Kind::cleanUp, Payload{}}; }
    static BranchSheet submodules() { return {Kind::submodules, Payload{}}; }
    static BranchSheet remotes() { return {Kind::remotes, Payload{}}; }
    static BranchSheet reflog() { return {Kind::reflog, Payload{}}; }

    Kind kind() const { return k; }
    QString id() const;

    // The branch, tag or target name, or the start of a new branch or tag; empty for the others.
    const QString& name() const { return text; }
    const QString& label() const { return startLabel; }
    const BranchRef* ref() const { return std::get_if<BranchRef>(&payload); }
    const Stash* stash() const { return std::get_if<Stash>(&payload); }
    const Commit* commitValue() const { return std::get_if<Commit>(&payload); }
    const CommitPayload* commitOperation() const { return std::get_if<CommitPayload>(&payload); }

  private:
    using Payload = std::variant<std::monostate, BranchRef, Stash, Commit, CommitPayload>;
    BranchSheet(Kind kind, QString text, QString label = {})
        : k(kind), text(std::move(text)), startLabel(std::move(label)) {}
    BranchSheet(Kind kind, Payload payload) : k(kind), payload(std::move(payload)) {}

    Kind k;
    QString text;
    QString startLabel;
    Payload payload;
};

} // namespace corvask
