#pragma once

#include "app/switcher/switcher_keys.h"
#include "app/switcher/switcher_row.h"
#include "app/switcher/switcher_session.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace corvask {

class RepositoryModel;
class SwitcherView;
class SwitcherWindow;

// Owns the switcher's one window for the life of the process: gathers every registered
// repository's running sessions and the recent repositories when it opens, places the card on the
// screen under the pointer, and acts on the row the user picks.
class SwitcherPanel : public QObject {
    Q_OBJECT

  public:
    static constexpr int panelWidth = 760;
    static constexpr int panelHeight = 578;

    static SwitcherPanel& shared();

    // The hot key's action: hides a shown switcher, else shows it.
    void toggleSwitcher();
    void show();
    void present(const QList<SwitcherSession>& sessions, const QList<QUrl>& recents);
    void hide();
    void choose(const SwitcherRow::Target& target);
    void startSession(const SwitcherRow::Target& target);

    bool isVisible() const;
    QWidget* window() const;
    SwitcherView* view() const;
    SwitcherKeys& keys() { return m_keys; }

    // The models in the order the switcher lists them: by folder name as a file manager sorts
    // (case ignored, numbers by value).
    static QList<RepositoryModel*> ordered(QList<RepositoryModel*> models);
    // Where the panel goes on a screen's available area: centred, its card a fifth of the way down.
    static QPoint placement(const QRect& available);

    // Shows a session in its repository's window, on its worktree and tab; the program plugs it in.
    std::function<void(const QUuid&)> reveal;

  private:
    SwitcherPanel();
    static QCoro::Task<> startBeside(QPointer<RepositoryModel> model, std::optional<QString> worktree,
                                     int kind);

    QPointer<SwitcherWindow> m_window;
    QPointer<SwitcherView> m_view;
    SwitcherKeys m_keys;
};

} // namespace corvask
