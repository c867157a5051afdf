#pragma once

#include "kit/history/log_scope.h"

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// Which history the log lists: HEAD's, every ref's, or one branch's.
class HistoryScope {
  public:
    enum class Kind : quint8 { head, all, branch };

    static HistoryScope head() { return HistoryScope(Kind::head, {}); }
    static HistoryScope all() { return HistoryScope(Kind::all, {}); }
    static HistoryScope branch(QString name) { return HistoryScope(Kind::branch, std::move(name)); }

    Kind kind() const { return k; }
    // The branch's name; empty for the other kinds.
    const QString& name() const { return branchName; }

    // The refs a log of this scope walks: a branch is the ref of its name.
    LogScope logScope() const {
        switch (k) {
        case Kind::head:
            return LogScope::head();
        case Kind::all:
            return LogScope::all();
        case Kind::branch:
            return LogScope::ref(branchName);
        }
        return LogScope::head();
    }

    friend bool operator==(const HistoryScope&, const HistoryScope&) = default;

  private:
    HistoryScope(Kind kind, QString name) : k(kind), branchName(std::move(name)) {}
    Kind k;
    QString branchName;
};

inline size_t qHash(const HistoryScope& scope, size_t seed = 0) {
    return qHashMulti(seed, quint8(scope.kind()), scope.name());
}

} // namespace corvask
