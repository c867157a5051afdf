#pragma once

#include "kit/history/commit_ref.h"

#include <QWidget>

namespace corvask {

// A small capsule naming one decoration of a commit: a branch or HEAD with the branch symbol, a tag
// with the tag symbol, a remote branch or a detached HEAD with none. A long name is cut in the middle.
class RefChip : public QWidget {
    Q_OBJECT

  public:
    RefChip(const CommitRef& ref, int maxLength, QWidget* parent = nullptr);

    const CommitRef& ref() const { return m_ref; }
    QString text() const { return m_text; }

    // The name cut to `maxLength` user-perceived characters: its first (maxLength − 1) / 2, "…", and as
    // many of its last as fill the length; shorter names unchanged.
    static QString shortened(const QString& name, int maxLength);
    // The symbol of the decoration's kind, or none.
    static QString symbol(CommitRef::Kind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CommitRef m_ref;
    QString m_text;
};

} // namespace corvask
