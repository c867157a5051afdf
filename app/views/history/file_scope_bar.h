#pragma once

#include <QWidget>

namespace corvask {

class HistoryModel;
class PathText;

// Over the log while it shows one file's history: the file's path and the way back to the whole
// history.
class FileScopeBar : public QWidget {
    Q_OBJECT

  public:
    FileScopeBar(HistoryModel& history, const QString& path, QWidget* parent = nullptr);

    void setPath(const QString& path);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HistoryModel& m_history;
    PathText* m_path;
};

} // namespace corvask
