#pragma once

#include <QWidget>

namespace corvask {

// How many changed files are marked viewed: a short text and a thin bar that fills as files are
// marked. The review header decides when it shows and what it counts.
class ReadingProgress : public QWidget {
    Q_OBJECT

  public:
    static constexpr int trackWidth = 64;
    static constexpr int trackHeight = 4;
    static constexpr int spacing = 8;

    explicit ReadingProgress(QWidget* parent = nullptr);

    int viewed() const { return m_viewed; }
    int total() const { return m_total; }
    void setCounts(int viewed, int total);

    // "3 of 5 viewed", or "All 5 viewed" once every file is.
    static QString text(int viewed, int total);
    // The fill's width over the track, not rounded.
    static qreal fillWidth(int viewed, int total);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_viewed = 0;
    int m_total = 0;
};

} // namespace corvask
