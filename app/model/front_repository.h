#pragma once

#include <QObject>
#include <QPointer>

namespace corvask {

class RepositoryModel;

// The model of the repository window that is active; none while another window (or none) is.
// Menus, the shortcut monitor and the terminal commands act on it.
class FrontRepository : public QObject {
    Q_OBJECT

  public:
    static FrontRepository& shared();

    RepositoryModel* model() const;
    void setModel(RepositoryModel* model);

  Q_SIGNALS:
    void modelChanged(RepositoryModel* model);

  private:
    QPointer<RepositoryModel> m_model;
};

} // namespace corvask
