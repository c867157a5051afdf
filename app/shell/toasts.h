#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QVariantAnimation;

namespace corvask {

class RepositoryModel;
class Toast;

// The stack of toasts in the top trailing corner of a repository window's content, over
// everything: the last discard (with Undo), the notes just resolved (with Undo) and the model's
// notice (with Branch after a commit). A toast shows exactly while its model property is set; its
// buttons, its timer or the model clear the property, and it leaves with a short slide and fade.
class Toasts : public QWidget {
    Q_OBJECT

  public:
    enum class Kind { discard, resolved, notice };

    // Starts a wait that calls `done` after the milliseconds, unless the handle it returns goes
    // first. Tests hand in one they end themselves.
    using Wait = std::function<std::shared_ptr<void>(int milliseconds, std::function<void()> done)>;
    static Wait timerWait();

    static constexpr int autoDismissMilliseconds = 8000;
    static constexpr int columnWidth = 440;
    static constexpr int topPadding = 48;
    static constexpr int trailingPadding = 16;
    static constexpr int spacing = 8;

    // Lays itself over the parent's top trailing corner and follows its size.
    Toasts(RepositoryModel* model, QWidget* parent, Wait wait = timerWait());

    static QString discardText(const QString& path);
    static QString resolvedText(qsizetype count);

    // The toast shown for the kind (not one that is leaving), if any.
    Toast* toast(Kind kind) const;
    // Shown toasts, top to bottom.
    QList<Toast*> shownToasts() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow(Kind kind);
    // The toast's identity: a new one replaces what shows.
    QString identity(Kind kind) const;
    QString timerKey(Kind kind) const;
    Toast* make(Kind kind);
    void expire(Kind kind, const QString& key);
    void leave(Kind kind);
    void place();
    int offeredWidth() const;

    QPointer<RepositoryModel> model;
    Wait wait;
    struct Shown {
        QPointer<QWidget> slot;
        QPointer<Toast> toast;
        QString identity;
    };
    QHash<Kind, Shown> shown;
    struct Timer {
        QString key;
        std::shared_ptr<void> handle;
    };
    QHash<Kind, Timer> timers;
    // Every toast's holder, arriving, shown or leaving.
    QList<QPointer<QWidget>> holders;
};

} // namespace corvask
