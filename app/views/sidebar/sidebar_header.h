#pragma once

#include <QPointer>
#include <QWidget>

class QMenu;

namespace corvask {

class BranchState;

// The strip at the top of the changes column: the branch (or "detached HEAD") and how far it is
// ahead of and behind its upstream, or "not pushed". Its context menu copies the branch name and
// opens the branch's pull-request page.
class SidebarHeader : public QWidget {
    Q_OBJECT

  public:
    explicit SidebarHeader(BranchState* branches, QWidget* parent = nullptr);

    QString branchText() const;
    // "not pushed", "↑a ↓b" (each part only when above 0), or empty when in step with the upstream.
    QString trackingText() const;
    // The help of the ahead and behind counts; empty without them.
    QString trackingHelp() const;
    // The context menu as the branch stands now.
    QMenu* contextMenu(QWidget* parent);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QRectF trackingRect() const;

    QPointer<BranchState> branches;
};

} // namespace corvask
