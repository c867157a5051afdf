#pragma once

#include "kit/review/review_note.h"

#include <QWidget>

namespace corvask {

// A note's status as a small capsule: amber while the note is open, a neutral chip once it moved on.
class StatusPill : public QWidget {
    Q_OBJECT

  public:
    explicit StatusPill(ReviewNote::Status status = ReviewNote::Status::open, QWidget* parent = nullptr);

    ReviewNote::Status status() const { return m_status; }
    void setStatus(ReviewNote::Status status);

    static QString text(ReviewNote::Status status);
    static QFont font();
    static QSize size(ReviewNote::Status status);
    // Draws the pill with its top-left corner at origin, for painted lists.
    static void paint(QPainter* painter, const QPoint& origin, ReviewNote::Status status,
                      const QWidget* widget);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ReviewNote::Status m_status;
};

} // namespace corvask
