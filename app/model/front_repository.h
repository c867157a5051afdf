#pragma once

#include <QObject>

namespace corvask {

class RepositoryModel;

// The model of the repository window that is active; none while another window (or none) is.
// Menus, the shortcut monitor and the terminal commands act on it.
class FrontRepository : public QObject {
    Q_OBJECT

  public:
    static FrontRepository& shared();

    RepositoryModel* model() const { return m_model; }
    void setModel(RepositoryModel* model);

  Q_SIGNALS:
    void modelChanged(RepositoryModel* model);

  private:
    RepositoryModel* m_model = nullptr;
};

} // namespace corvask
