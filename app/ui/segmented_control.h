#pragma once

#include <QStringList>
#include <QWidget>

namespace corvask {

// A row of segments of which one is chosen, in a rounded frame, each segment as wide as its text.
// A click on another segment chooses it and tells `chosen`.
class SegmentedControl : public QWidget {
    Q_OBJECT

  public:
    explicit SegmentedControl(const QStringList& segments, QWidget* parent = nullptr);

    const QStringList& segments() const { return m_segments; }
    int current() const { return m_current; }
    // Silent: only a click tells.
    void setCurrent(int index);
    // What a click on the segment does.
    void click(int index);
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  Q_SIGNALS:
    void chosen(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int segmentWidth(int index) const;

    QStringList m_segments;
    int m_current = 0;
};

} // namespace corvask
