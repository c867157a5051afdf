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

    // Where the text that differs from `before` starts in `after`, both screens of lines: past the
    // lines that scrolled away and the start they share. The size of `after` when nothing changed.
    static int changeStart(const QStringList& before, const QString& after);

  private:
    void announce();

    QPointer<TerminalView> m_view;
    QTimer m_timer;
    QString m_announced;
};

} // namespace corvask
