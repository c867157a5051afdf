#pragma once

#include <QWidget>

namespace corvask {

class TokenLabel;

// One consequence of what a sheet offers, with a symbol in front: what comes along, what stays, what
// is at risk. The text wraps onto as many lines as it needs and is never cut.
class Fact : public QWidget {
    Q_OBJECT

  public:
    Fact(const QString& symbol, const QString& text, bool warning = false, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    QString text() const;
    bool warning() const { return m_warning; }
    // Sheets whose facts follow their state change them in place.
    void set(const QString& symbol, const QString& text, bool warning = false);

  private:
    class Mark;

    QString m_symbol;
    bool m_warning;
    Mark* m_mark;
    TokenLabel* m_text;
};

} // namespace corvask
