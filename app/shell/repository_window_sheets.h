#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

namespace corvask {

class RepositoryModel;
class RepositoryState;
class WindowPresentation;
class WindowState;

// Presents the window's two alerts and its sheets, each tied to one piece of state: of the shared
// model, or of the window's own (the pull alert and the worktree sheets, which show only in the
// window whose toolbar asked). Any dismissal resets the state; a change of the state's value
// replaces what shows.
class RepositoryWindowSheets : public QObject {
    Q_OBJECT

  public:
    enum class Kind {
        errorAlert,
        pullAlert,
        palette,
        stash,
        sync,
        forcePush,
        newWorktree,
        removeWorktree,
        editHunk
    };

    RepositoryWindowSheets(QWidget* window, RepositoryModel* model, WindowState* state);
    ~RepositoryWindowSheets() override;

    // What shows for the kind now, if anything.
    QDialog* shown(Kind kind) const;
    static QString pullFailureText(const QString& message);

  private:
    struct Presentation {
        Kind kind;
        std::function<bool()> wanted;
        std::function<QString()> key; // another key replaces the dialog
        std::function<QDialog*()> make;
        std::function<void()> reset;
        QPointer<QDialog> dialog = {};
        QString dialogKey = {};
    };

    void add(Presentation presentation);
    // The palette is made over the whole model, the sheets over what they read of it.
    template <typename Model>
    void addWindowFlag(Kind kind, bool (WindowPresentation::*read)() const,
                       void (WindowPresentation::*write)(bool), void (WindowPresentation::*changed)(),
                       QDialog* (*make)(Model*, QWidget*));
    void follow(Kind kind);
    void dismissed(Kind kind, QDialog* dialog);
    QMessageBox* errorAlert();
    QMessageBox* pullAlert();
    Presentation& presentation(Kind kind);

    QWidget* window;
    QPointer<RepositoryModel> model;
    QPointer<WindowState> state;
    QList<Presentation> presentations;
};

} // namespace corvask
