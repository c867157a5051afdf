#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace corvask {

// The repository folders the user opened, newest first: at most 12 after each addition, one entry
// per folder (paths compared after QDir::cleanPath, links not resolved), kept in the user setting
// "recentRepositories" and noted in the desktop's recent files. Main thread only.
class RecentRepositories : public QObject {
    Q_OBJECT

  public:
    static constexpr int limit = 12;

    // Loads the stored list, whatever its length, dropping later entries of a folder already listed.
    explicit RecentRepositories(QObject* parent = nullptr);

    // The process-wide one, made on first use.
    static RecentRepositories& shared();

    QList<QUrl> urls() const { return m_urls; }
    void setUrls(const QList<QUrl>& urls);

    // Puts the folder first, drops its other entries, keeps the first 12, saves, and notes it in
    // the desktop's recent files.
    void add(const QUrl& url);
    // Drops every entry of the folder and saves.
    void remove(const QUrl& url);
    void save() const;

    // The key two entries of one folder share.
    static QString standardizedPath(const QUrl& url);

  Q_SIGNALS:
    void urlsChanged();

  private:
    void removeEntries(const QUrl& url);

    QList<QUrl> m_urls;
};

} // namespace corvask
