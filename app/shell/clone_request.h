#pragma once

#include <QObject>

namespace corvask {

// Asks the welcome window to show its clone sheet; the sheet clears the flag when it closes.
class CloneRequest : public QObject {
    Q_OBJECT

  public:
    static CloneRequest& shared();

    bool isShown() const { return m_isShown; }
    void setIsShown(bool shown);
    // Whether a clone sheet listens for the request.
    bool hasSheet() const;

  Q_SIGNALS:
    void isShownChanged();

  private:
    bool m_isShown = false;
};

} // namespace corvask
