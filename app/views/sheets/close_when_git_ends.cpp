/*
 * Runs an operation and dismisses its sheet at whichever comes first, the signal that its git work
 * ended or the return of the operation itself. Both ways hold the same Closing through a shared
 * pointer, and its flag lets the dismissal happen only once.
 */
#include "app/views/sheets/close_when_git_ends.h"

#include "app/model/operation_status.h"

#include <memory>

namespace corvask {

namespace {

struct Closing {
    SheetDismiss dismiss;
    bool onlyOnSuccess = false;
    bool closed = false;
    QMetaObject::Connection gitEnd;

    void close(bool succeeded) {
        // A failure that keeps the sheet leaves `closed` unset, so a later success can still close
        // it.
        if (closed || (onlyOnSuccess && !succeeded)) return;
        closed = true;
        if (dismiss) dismiss();
    }
};

QCoro::Task<> followToEnd(QCoro::Task<bool> operation, std::shared_ptr<Closing> closing,
                          std::function<void()> ended) {
    const bool succeeded = co_await operation;
    // Also drops the handler's hold on Closing when the signal never came.
    QObject::disconnect(closing->gitEnd);
    closing->close(succeeded);
    if (ended) ended();
}

QCoro::Task<bool> succeeding(QCoro::Task<> operation) {
    co_await operation;
    co_return true;
}

} // namespace

void closeWhenGitEnds(RepositoryState& model, const std::function<QCoro::Task<bool>()>& start,
                      SheetDismiss dismiss, bool onlyOnSuccess, std::function<void()> ended) {
    auto closing = std::make_shared<Closing>();
    closing->dismiss = std::move(dismiss);
    closing->onlyOnSuccess = onlyOnSuccess;
    OperationStatus& status = OperationStatus::of(model);
    // Read before start() runs: if it is 7, the end of operation 7 is ignored and that of 8 is
    // followed.
    const quint64 earlier = status.operationsStarted();
    closing->gitEnd = QObject::connect(&status, &OperationStatus::gitWorkEnded, &status,
                                       [closing, earlier](quint64 operation, bool succeeded) {
                                           // One that was running before this sheet's began.
                                           if (operation <= earlier) return;
                                           QObject::disconnect(closing->gitEnd);
                                           closing->close(succeeded);
                                       });
    // start() is called only once the handler is connected, so even a quick end is noticed.
    QCoro::Task<> following = followToEnd(start(), closing, std::move(ended));
}

void closeWhenGitEnds(RepositoryState& model, const std::function<QCoro::Task<>()>& start,
                      SheetDismiss dismiss) {
    closeWhenGitEnds(
        model, [&start] { return succeeding(start()); }, std::move(dismiss));
}

} // namespace corvask
