#pragma once

#include "kit/history/branch_ref.h"
#include "kit/history/stash.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace corvask {

// What the branches column lists for a filter: derived afresh from the models on every change, in
// one pass over the refs with hash sets, so 50,000 tags stay quick.
struct BranchLists {
    struct Inputs {
        const QList<BranchRef>* refs = nullptr;
        const QSet<QString>* merged = nullptr;
        std::optional<QString> base;
        const QList<Stash>* stashes = nullptr;
        std::optional<QString> currentBranch;
        // Whether some worktree has the branch checked out.
        std::function<bool(const QString& branch)> isCheckedOut;
    };

    QList<const BranchRef*> local;
    QList<const BranchRef*> remote;
    QString remoteTitle;
    QList<const BranchRef*> tags;
    QList<const Stash*> stashes;
    bool hasCleanUpCandidates = false;

    static BranchLists derive(const Inputs& inputs, const QString& filter);

    // Case-insensitive substring, the filter as typed (spaces count); an empty filter matches all.
    static bool matches(const QString& text, const QString& filter);
    // The base with a leading "origin/" removed.
    static std::optional<QString> baseWithoutOrigin(const std::optional<QString>& base);
};

} // namespace corvask
