/*
 * Turns session snapshots and recent folders into the switcher's rows. `rows` first builds every
 * row, sessions in urgency order and then folders, next keeps those that match the query, and last
 * sorts them by group. It takes the time as an argument and changes no state of the view, so
 * `rebuild` and `commandReturn` can both call it.
 */
#include "app/switcher/switcher_view.h"

#include "app/model/recent_repositories.h"
#include "kit/review/abbreviating_home.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace corvask {

namespace {

// Cleaning the path drops a trailing slash, without which `fileName` would be empty: "/work/app/"
// gives "app".
QString lastComponent(const QUrl& url) {
    return QFileInfo(QDir::cleanPath(url.toLocalFile())).fileName();
}

// Spaces and tabs only: a line break typed or pasted into the field stays part of the query.
QString trimmedHorizontally(QString text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

QString SwitcherView::age(const QDateTime& since, const QDateTime& now) {
    // An invalid time becomes NaN, which fails every comparison.
    const double seconds = since.isValid() && now.isValid() ? since.msecsTo(now) / 1000.0 : NAN;
    // Written as a negation so that NaN ends up here too, as does a start that lies after `now`.
    if (!(seconds >= 60)) return QObject::tr("just now");
    // Cut down, not rounded: 3599 seconds are "59m", 3600 are "1h" and 90000 are "1d".
    if (seconds < 3600) return QString::number(qint64(seconds / 60)) + QLatin1Char('m');
    if (seconds < 86400) return QString::number(qint64(seconds / 3600)) + QLatin1Char('h');
    return QString::number(qint64(seconds / 86400)) + QLatin1Char('d');
}

QString SwitcherView::homeAbbreviated(const QString& path, const QString& home) {
    // The home folder itself keeps its path: "~" alone says too little in a list of folders.
    return path == home ? path : abbreviatingHome(path, home);
}

QList<SwitcherRow> SwitcherView::rows(const QList<SwitcherSession>& sessions, const QList<QUrl>& recents,
                                      const QString& query, const QDateTime& now) {
    // Taken from all sessions, before the query is applied: a folder whose session the query hides
    // does not come back as a repository row. Both sides are compared as standardized paths.
    QSet<QString> roots;
    for (const SwitcherSession& session : sessions)
        roots.insert(RecentRepositories::standardizedPath(session.root));

    QList<SwitcherRow> all;
    const QString separator = QStringLiteral(" \u00b7 ");
    for (const SwitcherSession& session : SwitcherSession::urgencyOrder(sessions)) {
        SwitcherRow row;
        row.target = SwitcherRow::Target::forSession(session.id);
        row.title = session.label;
        row.detail = lastComponent(session.root) + separator + session.branch;
        row.symbol = session.symbol;
        row.isUrgent = session.state == AgentState::waiting;
        row.group = SwitcherRow::Group::other;
        // A session without an agent stays in the `other` group and shows no status.
        if (session.hostsAgent) {
            switch (session.state) {
            case AgentState::idle:
                row.group = SwitcherRow::Group::needsYou;
                row.status = age(session.since, now);
                break;
            case AgentState::waiting:
                row.group = SwitcherRow::Group::needsYou;
                row.status = QObject::tr("Needs permission") + separator + age(session.since, now);
                break;
            case AgentState::busy:
                row.group = SwitcherRow::Group::working;
                break;
            case AgentState::unknown:
                break;
            }
        }
        all.append(row);
    }
    const QString home = QDir::homePath();
    for (const QUrl& folder : recents) {
        if (roots.contains(RecentRepositories::standardizedPath(folder))) continue;
        SwitcherRow row;
        row.target = SwitcherRow::Target::forRepository(folder);
        row.group = SwitcherRow::Group::repositories;
        row.title = lastComponent(folder);
        row.detail = homeAbbreviated(folder.toLocalFile(), home);
        row.symbol = QStringLiteral("folder");
        all.append(row);
    }

    // Case is ignored, and only title and detail are searched, so typing a status such as
    // "permission" does not find the rows showing it. A query of blanks keeps every row.
    const QString needle = trimmedHorizontally(query).toLower();
    QList<SwitcherRow> kept;
    for (const SwitcherRow& row : all)
        if (needle.isEmpty() || row.title.toLower().contains(needle) || row.detail.toLower().contains(needle))
            kept.append(row);
    // The order of the groups is that of their enum values. The sort must be stable, or the
    // urgency order within a group would be lost.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SwitcherRow& a, const SwitcherRow& b) { return a.group < b.group; });
    return kept;
}

} // namespace corvask
