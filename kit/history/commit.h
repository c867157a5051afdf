#pragma once

#include "kit/git/commit_summary.h"
#include "kit/history/commit_agent.h"
#include "kit/history/commit_ref.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

// One commit as the log shows it; read anew from git every time, never stored.
struct Commit {
    QString hash;
    QStringList parents; // first parent first; empty for a root commit
    QString author;
    QString authorEmail;
    QDateTime date; // author time, UTC
    QString subject;
    QString body; // trimmed of white space and line breaks at both ends
    QList<CommitRef> refs;

    QString shortHash() const { return hash.left(7); }
    bool isMerge() const { return parents.size() > 1; }
    std::optional<CommitAgent> agent() const { return CommitAgents::coAuthor(body); }
    // The short line a review started from this commit is named by.
    CommitSummary summary() const { return {shortHash(), subject, date}; }

    // The one record format of every log read: eight fields, each ended by a zero byte, which no
    // message, name or ref name can hold.
    static constexpr char format[] = "--format=%H%x00%P%x00%aN%x00%aE%x00%at%x00%D%x00%s%x00%b%x00";

    // "log" and the options every log read starts with: date order, full decorations without
    // the program's own refs and the stash, and the record format.
    static QStringList logArguments();

    // Reads a log command's whole output (UTF-8, repaired where ill-formed), in output order.
    // Never fails: unreadable records are left out.
    static QList<Commit> parseLog(QByteArrayView output);

    // One record; absent when it does not have eight fields or a numeric time.
    static std::optional<Commit> fromRecord(QByteArrayView record);

    friend bool operator==(const Commit&, const Commit&) = default;
};

size_t qHash(const Commit& commit, size_t seed = 0);

} // namespace corvask

// Every member moves by its pointer alone, so a growing list of a million commits is moved in place.
Q_DECLARE_TYPEINFO(corvask::Commit, Q_RELOCATABLE_TYPE);

namespace corvask {} // namespace corvask
