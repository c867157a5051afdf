#pragma once

#include "app/model/repository_pointer.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace corvask {

class FlowLayout;
class PendingOperation;
class RepositoryState;
class TextButton;
class TokenLabel;
struct RebaseProgress;

// The review header's note of a merge, rebase, cherry-pick or revert left in progress: what it is,
// how far a rebase has got and where it stopped, the conflicts still open, and the ways out. Shown
// only while the model has an operation pending; it keeps no state of its own.
class OperationBanner : public QWidget {
    Q_OBJECT

  public:
    explicit OperationBanner(RepositoryState* model, QWidget* parent = nullptr);

    // The operation's label, its abort button's title and the noun of the abort help.
    struct Texts {
        QString label;
        QString abortTitle;
        QString noun;
    };
    static Texts texts(const PendingOperation& operation);
    // "Rebasing 2 of 5".
    static QString stepText(const RebaseProgress& progress);
    // "1 conflict left", "3 conflicts left"; empty without conflicts.
    static QString conflictsText(qsizetype count);
    static QString abortHelp(const QString& noun);

    // The texts shown now, in order, buttons included; for tests and the accessible description.
    QStringList shownTexts() const;
    // Its leading padding, which sets it off from the pills before it on the header's line; on a line
    // of its own it starts at the header's edge.
    void setLeading(bool leading);
    // Its width on one line, with or without that padding.
    int idealWidth(bool leading) const;
    static constexpr int leadingPadding = 8;

  private:
    void follow();

    RepositoryPointer model;
    FlowLayout* flow = nullptr;
    TokenLabel* state = nullptr;
    TokenLabel* stoppedAt = nullptr;
    QPushButton* continueButton = nullptr;
    TextButton* skip = nullptr;
    TokenLabel* conflicts = nullptr;
    TextButton* abort = nullptr;
};

} // namespace corvask
