#pragma once

#include <QDateTime>
#include <QLabel>

namespace corvask {

// A plain-text label saying how long ago a moment was ("just now", "5 min. ago", "yesterday"),
// kept current while it is shown: it is redrawn when shown and at every full minute by the one
// shared MinuteTicker, never by a timer of its own. Font and colour are the caller's.
class RelativeTimeText : public QLabel {
    Q_OBJECT

  public:
    explicit RelativeTimeText(const QDateTime& date = {}, QWidget* parent = nullptr);
    ~RelativeTimeText() override;

    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void refresh(const QDateTime& now);
    void stopListening();

    QDateTime m_date;
    QMetaObject::Connection m_tick;
};

} // namespace corvask
