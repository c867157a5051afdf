#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace corvask {

class RepositoryState;
// What the repository's model says of the operations it runs: the label of the one running, the
// error of the last that failed, and the notice of what one did. Only the model writes it; the user
// may only dismiss the error and the notice. A setter tells observers only when the value changes.
// Main thread only.
class OperationStatus : public QObject {
    Q_OBJECT

  public:
    // The repository's, from the state a view holds.
    static OperationStatus& of(const RepositoryState& state);

    const std::optional<QString>& operation() const { return m_operation; }
    // Labelled operations are numbered as they start; `gitWorkEnded` gives the number.
    quint64 operationsStarted() const { return m_operationsStarted; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // The text of the last failed load, to tell it apart from an operation's error. Not observed.
    const std::optional<QString>& loadError() const { return m_loadError; }
    const std::optional<QString>& notice() const { return m_notice; }

    // The user has read them.
    void dismissErrorMessage() { setErrorMessage(std::nullopt); }
    void dismissNotice() { setNotice(std::nullopt); }

  Q_SIGNALS:
    void operationChanged();
    // The git of a labelled operation is done, before the refresh and the texts that follow it.
    void gitWorkEnded(quint64 operation, bool succeeded);
    void errorMessageChanged();
    void noticeChanged();

  private:
    friend class RepositoryModel;
    // Tests set texts the model would show.
    friend struct OperationStatusWriter;

    explicit OperationStatus(QObject* parent) : QObject(parent) {}

    void setOperation(const std::optional<QString>& label);
    // The number of the operation that starts now.
    quint64 startOperation(const QString& label);
    void setErrorMessage(const std::optional<QString>& message);
    void setLoadError(const std::optional<QString>& message) { m_loadError = message; }
    void setNotice(const std::optional<QString>& notice);
    // For a load that tells its observers once all it changed holds: assign without telling, and say
    // whether the value changed.
    bool assignErrorMessageQuietly(const std::optional<QString>& message);
    bool assignNoticeQuietly(const std::optional<QString>& notice);

    std::optional<QString> m_operation;
    quint64 m_operationsStarted = 0;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_loadError;
    std::optional<QString> m_notice;
};

} // namespace corvask
