#pragma once

#include "app/shell/repository_window_layout.h"

#include <QMainWindow>
#include <qcoro/qcorotask.h>

class QLabel;
class QSplitter;

namespace corvask {

class CorvaskApp;
class DiffArea;
class RepositoryModel;

// The window of one repository: the bisect bar over a row of resizable columns (sessions,
// history, sidebar, review column), which show by the model's review, terminal and history flags.
// Every window of a repository shows the same model.
class RepositoryWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr QSize defaultSize{1440, 900};

    RepositoryWindow(const QString& root, RepositoryModel* model, CorvaskApp* app, QWidget* parent = nullptr);

    QString root() const { return m_root; }
    RepositoryModel* model() const { return m_model; }

    RepositoryWindowLayout::Columns shownColumns() const;
    QString subtitle() const;

    // The columns in their order in the split view.
    QWidget* sessionsColumn() const { return sessions; }
    QWidget* historyColumn() const { return history; }
    QWidget* sidebarColumn() const { return sidebar; }
    QWidget* reviewColumn() const { return review; }
    QWidget* bisectBar() const { return bisect; }
    DiffArea* diff() const { return diffArea; }
    QSplitter* splitter() const { return split; }

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildMenus();
    void styleDividers();
    static QCoro::Task<> openRepository(CorvaskApp* app);
    QWidget* buildReviewColumn();
    void updateFromModel();
    void updateTitle();

    QString m_root;
    RepositoryModel* m_model;
    CorvaskApp* app;
    bool shownOnce = false;
    QWidget* bisect = nullptr;
    QSplitter* split = nullptr;
    QWidget* sessions = nullptr;
    QWidget* history = nullptr;
    QWidget* sidebar = nullptr;
    QWidget* review = nullptr;
    QWidget* permissionBar = nullptr;
    QWidget* findBar = nullptr;
    DiffArea* diffArea = nullptr;
};

} // namespace corvask
