#pragma once

#include "app/model/branch_state.h"

namespace corvask {

// Sets the branch state's fields as a load would, for tests of what reads them.
struct BranchStateWriter {
    static void setBranch(BranchState& state, const std::optional<QString>& branch) {
        state.setBranch(branch);
    }
    static void setTracking(BranchState& state, const Repository::Tracking& tracking) {
        state.setTracking(tracking);
    }
    static void setBranches(BranchState& state, const QStringList& names) { state.setBranches(names); }
    static void setRemoteTags(BranchState& state, const std::optional<QSet<QString>>& tags) {
        state.setRemoteTags(tags);
    }
    static void setDefaultBase(BranchState& state, const std::optional<QString>& base) {
        state.setDefaultBase(base);
    }
    static void setStashCount(BranchState& state, qint64 count) { state.setStashCount(count); }
};

} // namespace corvask
