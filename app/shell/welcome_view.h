#pragma once

#include "app/ui/tokens.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace corvask {

class WindowHost;
class RecentRow;

// The welcome window: open, clone or make a repository, or reopen a recent one. Says first when
// no git can run, checked when it first shows and each time the program becomes active.
class WelcomeView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int fixedWidth = 520;
    static constexpr int fixedHeight = 460;

    explicit WelcomeView(WindowHost* host, QWidget* parent = nullptr);

    // The recent repositories, newest first.
    void setRecents(const QStringList& urls);
    QList<RecentRow*> rows() const;

    bool gitMissing() const { return m_gitMissing; }
    // Whether git can run; tests hand in their own.
    std::function<bool()> gitCheck;
    // Runs the git check now; the notice follows its answer.
    QCoro::Task<> checkGit();

    // What Clone… does; without one the button is off.
    void setCloneAction(std::function<void()> action);

    QPushButton* openButton() const { return m_open; }
    QPushButton* cloneButton() const { return m_clone; }
    QPushButton* newButton() const { return m_new; }
    QWidget* missingGitNotice() const { return m_notice; }

    // The Open Repository… and New… roads, each ending in the window opener.
    QCoro::Task<> openRepository();
    QCoro::Task<> newRepository();

  Q_SIGNALS:
    void removeRequested(const QString& url);

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Moves the window onto its screen's available area where it reaches past it, and makes it no
    // taller than that area: the list of recent repositories scrolls.
    void keepWithinScreen();
    void setGitMissing(bool missing);
    void styleProminentButton();
    QLabel* tinted(QLabel* label, Color token);
    void applyTint(QLabel* label, Color token);

    struct Tint {
        QPointer<QLabel> label;
        Color token;
    };
    QList<Tint> m_tints;
    QWidget* makeNotice();

    QPointer<WindowHost> m_host;
    bool m_gitMissing = false;
    bool m_checkedOnce = false;
    std::function<void()> m_cloneAction;
    QWidget* m_notice = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_clone = nullptr;
    QPushButton* m_new = nullptr;
    QLabel* m_emptyText = nullptr;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
};

} // namespace corvask
