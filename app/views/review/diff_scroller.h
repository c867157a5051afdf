#pragma once

#include "app/model/hunk_stop.h"

#include <QObject>
#include <QPropertyAnimation>
#include <QTimer>
#include <optional>

namespace corvask {

class DiffArea;

// Brings the file or hunk the model asks for to the top of the diff area. Targets are taken (and
// cleared in the model) as they come, so asking for the same file again scrolls again. The row
// offset index knows every row's place, so a jump lands at once; settling passes follow only while
// rows above the target still change height. A target a huge diff's build has not reached yet is
// waited for, never built at once. One task runs at a time: a new request or the user scrolling
// ends it.
class DiffScroller : public QObject {
    Q_OBJECT

  public:
    static constexpr int passMs = 30;
    static constexpr int maxPasses = 60;
    static constexpr int steadyChecks = 7; // the eighth equal read in a row ends the passes
    static constexpr int hunkGap = 8;      // a hunk lands this far under the pinned file header
    static constexpr int animationMs = 200;

    explicit DiffScroller(DiffArea* area);

    // A task is scrolling or settling.
    bool isRunning() const;
    // The settling passes the last task ran.
    int passes() const { return m_passes; }
    void cancel();

    // The scroll value that puts the file's header, or the hunk under the pinned header, at the top;
    // absent when no row built so far shows it.
    std::optional<int> fileTop(const QString& path) const;
    // The row of the hunk's header, once it is built.
    std::optional<int> hunkRow(const HunkStop& stop) const;
    std::optional<int> hunkTop(const HunkStop& stop) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Task {
        QString path;
        std::optional<HunkStop> hunk;
        int lastTop = -1;
        int steady = 0;
    };

    void takeScrollTarget();
    void takeHunkTarget();
    void start(Task task, bool animated);
    std::optional<int> wanted() const;
    // Jumps to the target until measuring the rows it shows moves it no more; true when it stands.
    bool land();
    void pass();
    void finish();

    DiffArea* m_area;
    std::optional<Task> m_task;
    QTimer m_timer;
    QPropertyAnimation m_animation;
    int m_passes = 0;
};

} // namespace corvask
