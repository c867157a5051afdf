#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace corvask {

class RepositoryModel;

// The URL of the shown worktree's origin, as the last load read it: what decides whether the
// repository has a GitHub pull request page, before anyone asks for it.
class OriginRemote : public QObject {
    Q_OBJECT

  public:
    // The model's own, made with it on first use.
    static OriginRemote& of(RepositoryModel& model);
    // Whether the model's origin, as last read, is on GitHub; false before any load.
    static bool isOnGitHub(const RepositoryModel& model);

    const std::optional<QString>& url() const { return m_url; }
    void setURL(const std::optional<QString>& url);

  Q_SIGNALS:
    void urlChanged();

  private:
    explicit OriginRemote(RepositoryModel& model);

    std::optional<QString> m_url;
};

} // namespace corvask
