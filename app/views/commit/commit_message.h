#pragma once

#include "app/views/common/commit_actions.h"
#include "kit/history/commit.h"

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvask {

class HistoryModel;
class ElidedLabel;
class RelativeTimeText;
class TokenLabel;

// The top of a commit's detail: its subject, ref chips, the body cleaned for reading (trailers gone,
// hard-wrapped prose joined), the facts (author with the agent that co-wrote it, date, hash with a copy
// button, signature once checked, parents as links) and a note on merges. The file list under it is
// painted by the commit diff view. One message is kept and refilled as commits are picked: only the
// parts whose shape changes are built again.
class CommitMessage : public QWidget {
    Q_OBJECT

  public:
    CommitMessage(HistoryModel* history, const Commit& commit, CommitActions actions,
                  QWidget* parent = nullptr);

    const Commit& commit() const { return m_commit; }
    void setCommit(const Commit& commit);

    // The body as shown: trailer lines dropped, paragraphs unwrapped, trimmed.
    static QString displayBody(const QString& body);
    // One paragraph's lines joined by spaces, unless one of them starts a list or an indented block.
    static QString unwrapParagraph(const QString& paragraph);
    static QString mergeNote(const Commit& commit);
    // The date in the locale's short date and time formats.
    static QString dateText(const QDateTime& date);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showChips(const Commit& old);
    void showBody();
    void showAgent();
    void showParents();
    void showMergeNote();
    void showSignature();
    void showAddedParts();

    QPointer<HistoryModel> m_history;
    Commit m_commit;
    CommitActions m_actions;
    QVBoxLayout* m_block = nullptr;
    TokenLabel* m_subject = nullptr;
    QWidget* m_chips = nullptr;
    QHBoxLayout* m_bodyRow = nullptr;
    TokenLabel* m_body = nullptr;
    TokenLabel* m_author = nullptr;
    QHBoxLayout* m_authorItems = nullptr;
    std::optional<CommitAgent> m_agent;
    QWidget* m_agentChip = nullptr;
    TokenLabel* m_date = nullptr;
    RelativeTimeText* m_relative = nullptr;
    ElidedLabel* m_hash = nullptr;
    TokenLabel* m_parentsName = nullptr;
    QHBoxLayout* m_parentItems = nullptr;
    TokenLabel* m_noParent = nullptr;
    QList<QPushButton*> m_parentLinks;
    QVBoxLayout* m_around = nullptr;
    QWidget* m_mergeBox = nullptr;
    TokenLabel* m_mergeNote = nullptr;
    QGridLayout* m_facts = nullptr;
    QWidget* m_signatureLabel = nullptr;
    QWidget* m_signatureValue = nullptr;
};

} // namespace corvask
