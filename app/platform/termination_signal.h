#pragma once

#include <QObject>

class QSocketNotifier;

namespace corvask {

// SIGTERM, SIGINT and SIGHUP turned into a signal on the main thread (a handler may only write
// to a pipe).
class TerminationSignal : public QObject {
    Q_OBJECT

  public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

  Q_SIGNALS:
    void received(int signalNumber);

  private:
    QSocketNotifier* notifier = nullptr;
};

} // namespace corvask
