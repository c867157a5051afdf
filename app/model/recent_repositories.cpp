/*
 * Keeps the opened folders in memory and mirrors them to the preferences. Adding and removing both
 * drop the folder's entries by cleaned path, pass the new list through setUrls, which signals only
 * a real change, and then save. Calling setUrls alone stores nothing.
 */
#include "app/model/recent_repositories.h"

#include "app/model/git_pool.h"
#include "app/model/preferences.h"
#include "app/platform/recent_documents.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

namespace corvask {

namespace {

// The URL's path as it is stored: without a trailing slash, otherwise unchanged.
QString storedPath(const QUrl& url) {
    QString path = url.toLocalFile();
    // The size check keeps the root: "/work/a//" becomes "/work/a", while "/" stays.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

RecentRepositories::RecentRepositories(QObject* parent) : QObject(parent) {
    QSet<QString> seen;
    for (const QString& path : Preferences::shared().recentRepositories()) {
        const QUrl url = QUrl::fromLocalFile(path);
        const QString key = standardizedPath(url);
        if (seen.contains(key)) continue;
        seen.insert(key);
        m_urls << url;
    }
}

RecentRepositories& RecentRepositories::shared() {
    static RecentRepositories* instance = new RecentRepositories(QCoreApplication::instance());
    return *instance;
}

QString RecentRepositories::standardizedPath(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

void RecentRepositories::setUrls(const QList<QUrl>& urls) {
    if (urls == m_urls) return;
    m_urls = urls;
    Q_EMIT urlsChanged();
}

void RecentRepositories::removeEntries(const QUrl& url) {
    const QString key = standardizedPath(url);
    QList<QUrl> kept;
    for (const QUrl& each : std::as_const(m_urls))
        if (standardizedPath(each) != key) kept << each;
    setUrls(kept);
}

void RecentRepositories::add(const QUrl& url) {
    // A folder already listed is taken out first, so urlsChanged fires twice for it and listeners
    // briefly see the list without it.
    removeEntries(url);
    QList<QUrl> list = m_urls;
    list.prepend(url);
    // With 12 folders listed, a thirteenth pushes out the last one.
    if (list.size() > limit) list = list.mid(0, limit);
    setUrls(list);
    save();
    // The URL is copied, as the pool may run this after the caller's is gone.
    gitPool().start([url] { RecentDocuments::note(url); });
}

void RecentRepositories::remove(const QUrl& url) {
    removeEntries(url);
    save();
}

void RecentRepositories::save() const {
    QStringList paths;
    for (const QUrl& url : m_urls)
        paths << storedPath(url);
    Preferences::shared().setRecentRepositories(paths);
}

} // namespace corvask
