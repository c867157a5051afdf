#pragma once

#include "app/model/git_pool.h"
#include "app/views/sheets/sheet_buttons.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace corvask {

class RepositoryState;
class TokenLabel;

// The content of a sheet over the history pane or a repository window: a title, then the sheet's
// facts or form, then its SheetButtons, in one column 12 apart. It also carries the life every sheet
// shares:
// - a preview (what the sheet reads before the user acts) is tied to the sheet: its result is dropped
//   once the sheet is gone;
// - an action is not: the model operation runs to its end whatever happens to the sheet, which goes
//   once the operation's git is done, if it is still open;
// - `working` is set while an action runs; each sheet disables its buttons by it.
class ConfirmationSheet : public QWidget {
    Q_OBJECT

  public:
    ConfirmationSheet(const QString& title, SheetDismiss dismiss, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    TokenLabel* titleLabel() const { return m_title; }
    SheetButtons* buttons() const { return m_buttons; }
    bool working() const { return m_working; }
    void setWorking(bool working);
    // Closes the sheet (the same as Cancel).
    void dismiss() const;

    // Lines of text in the sheet's two muted styles, plain text, wrapped.
    static TokenLabel* explanation(const QString& text);
    static TokenLabel* caption(const QString& text);

  Q_SIGNALS:
    void workingChanged();

  protected:
    // Adds an item above the buttons.
    void addItem(QWidget* item);
    QVBoxLayout* column() const { return m_column; }

    // Sets `working` and runs the operation `start` begins; the sheet closes once its git is done,
    // whatever the outcome.
    void closeAfter(RepositoryState& model, const std::function<QCoro::Task<>()>& start);
    void closeAfter(RepositoryState& model, const std::function<QCoro::Task<bool>()>& start);
    // The same, closing the sheet only when it succeeded and clearing `working` once the operation has
    // ended, so a failed sheet stays open as it was.
    void closeOnSuccess(RepositoryState& model, const std::function<QCoro::Task<bool>()>& start);

    // Runs the read on the git pool and hands its result to `apply` on the main thread, unless the
    // sheet is gone by then.
    template <typename Read, typename Apply> void preview(Read read, Apply apply) {
        QCoro::Task<> reading =
            applyOnceRead(QPointer<QObject>(this), onGitPool(std::move(read)), std::move(apply));
    }
    // The same for a read the model makes.
    template <typename T, typename Apply> void preview(QCoro::Task<T> read, Apply apply) {
        QCoro::Task<> reading = applyOnceRead(QPointer<QObject>(this), std::move(read), std::move(apply));
    }

  private:
    template <typename Read, typename Apply>
    static QCoro::Task<> applyOnceRead(QPointer<QObject> sheet, Read read, Apply apply) {
        auto result = co_await read;
        if (!sheet) co_return;
        apply(std::move(result));
    }

    SheetDismiss m_dismiss;
    TokenLabel* m_title;
    SheetButtons* m_buttons;
    QVBoxLayout* m_column;
    bool m_working = false;
};

} // namespace corvask
