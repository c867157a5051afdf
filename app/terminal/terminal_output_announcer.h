#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace corvask {

class TerminalView;

// Tells assistive technology what a terminal's output added to its screen, as the text inserted into
// the view's text, at most once an interval so that a flood of output is one announcement and not
// thousands. A screen scrolled by the output announces only its new lines.
class TerminalOutputAnnouncer : public QObject {
    Q_OBJECT

  public:
    static constexpr int intervalMs = 400;

    explicit TerminalOutputAnnouncer(TerminalView* view);

    // Output has landed on the view's screen.
    void outputShown();
    // The view shows another terminal: its screen is not news, and the next announcement starts there.
    void restart();

    // Where what is new in `after` starts, both screens of lines: when the lines above the last one
    // before are still there (moved up by what scrolled away), past them and the start the last line
    // keeps; else past the start the two share. The size of `after` when nothing is new.
    static int changeStart(const QString& before, const QString& after);

  Q_SIGNALS:
    // What was told: the new text and where it starts in the view's text.
    void announced(int position, const QString& text);

  private:
    void announce();
    QString screenText() const;

    QPointer<TerminalView> m_view;
    QTimer m_timer;
    QString m_announced;
};

} // namespace corvask
