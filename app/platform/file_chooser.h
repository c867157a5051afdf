#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

class QWidget;

namespace corvask {

// The open and save panels through which the model asks the user for a file. Both are modal to
// their window and awaited, never run in an event loop of their own; an absent answer means the
// user cancelled, or the window went first.
class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // One existing file, no folders; the prompt names the accept button.
    virtual QCoro::Task<std::optional<QUrl>> chooseFile(QString prompt, QString message) = 0;
    // Where to write, the file name proposed.
    virtual QCoro::Task<std::optional<QUrl>> chooseSaveLocation(QString fileName, QString message) = 0;
};

// The desktop's file dialogs, over the given window.
class DialogFileChooser : public FileChooser {
  public:
    explicit DialogFileChooser(QWidget* parent) : parent(parent) {}
    QCoro::Task<std::optional<QUrl>> chooseFile(QString prompt, QString message) override;
    QCoro::Task<std::optional<QUrl>> chooseSaveLocation(QString fileName, QString message) override;

  private:
    QPointer<QWidget> parent;
};

} // namespace corvask
