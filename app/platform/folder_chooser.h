#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QWidget;

namespace corvask {

// The open panel for folders; tests put a fake in its place.
class FolderChooser {
  public:
    struct Request {
        QString title;       // the panel's message
        QString acceptLabel; // the prompt on its button
        bool canCreateFolders = false;
    };
    virtual ~FolderChooser() = default;
    // The chosen folder's path; absent when the user cancelled.
    virtual std::optional<QString> chooseFolder(const Request& request) = 0;
};

// The desktop's folder dialog, modal over its parent.
class DialogFolderChooser : public FolderChooser {
  public:
    explicit DialogFolderChooser(QWidget* parent = nullptr) : parent(parent) {}
    std::optional<QString> chooseFolder(const Request& request) override;

  private:
    QPointer<QWidget> parent;
};

} // namespace corvask
