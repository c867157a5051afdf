#pragma once

#include "app/ui/tokens.h"
#include "kit/history/commit_signature.h"

#include <QWidget>

namespace corvask {

// The outcome of a commit's signature check as one line: a symbol and a sentence, both in the colour
// that says how far the signature can be trusted. Takes the font of its surroundings.
class SignatureLabel : public QWidget {
    Q_OBJECT

  public:
    explicit SignatureLabel(const CommitSignature& signature, QWidget* parent = nullptr);

    const CommitSignature& signature() const { return m_signature; }

    static QString text(const CommitSignature& signature);
    static QString symbol(CommitSignature::Status status);
    static Color color(CommitSignature::Status status);
    // The same for every status.
    static QString help();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CommitSignature m_signature;
};

} // namespace corvask
