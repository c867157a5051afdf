#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

class QWidget;

namespace corvask {

// The open and save panels through which the model asks the user for a file. Both are modal; an
// absent answer means the user cancelled.
class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // One existing file, no folders; the prompt names the accept button.
    virtual std::optional<QUrl> chooseFile(const QString& prompt, const QString& message) = 0;
    // Where to write, the file name proposed.
    virtual std::optional<QUrl> chooseSaveLocation(const QString& fileName, const QString& message) = 0;
};

// The desktop's file dialogs, over the given window.
class DialogFileChooser : public FileChooser {
  public:
    explicit DialogFileChooser(QWidget* parent) : parent(parent) {}
    std::optional<QUrl> chooseFile(const QString& prompt, const QString& message) override;
    std::optional<QUrl> chooseSaveLocation(const QString& fileName, const QString& message) override;

  private:
    QPointer<QWidget> parent;
};

} // namespace corvask
