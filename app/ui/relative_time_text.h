#pragma once

#include "app/ui/tokens.h"

#include <QDateTime>
#include <QLabel>
#include <optional>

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
    // Drawn in the token's colour for the appearance it is in; none keeps the palette's.
    void setColor(std::optional<Color> color);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void refresh(const QDateTime& now);
    void stopListening();

    QDateTime m_date;
    // What the text was last told for.
    QDateTime m_shownDate;
    std::optional<qint64> m_shownMinute;
    QMetaObject::Connection m_tick;
    std::optional<Color> m_color;
};

} // namespace corvask
