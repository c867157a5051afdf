#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QWidget;

namespace corvask {

// The open panel for folders, awaited rather than run in an event loop of its own; tests put a fake
// in its place.
class FolderChooser {
  public:
    struct Request {
        QString title;       // the panel's message
        QString acceptLabel; // the prompt on its button
        bool canCreateFolders = false;
    };
    virtual ~FolderChooser() = default;
    // The chosen folder's path; absent when the user cancelled, or the window went first.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(Request request) = 0;
};

// The desktop's folder dialog, modal over its parent.
class DialogFolderChooser : public FolderChooser {
  public:
    explicit DialogFolderChooser(QWidget* parent = nullptr) : parent(parent) {}
    QCoro::Task<std::optional<QString>> chooseFolder(Request request) override;

  private:
    QPointer<QWidget> parent;
};

} // namespace corvask
