/*
 * Shows the result of a signature check as a tinted symbol followed by a sentence. The static
 * methods each map the status to one part of the label, and the widget puts these together when it
 * is measured and painted. The signature is copied at construction and does not change, so the
 * tooltip and the accessible name are set just once.
 */
#include "app/views/commit/signature_label.h"

#include "app/ui/symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace corvask {

namespace {

constexpr qreal gap = 4;

// Stands in for an empty signer, which would otherwise leave a hole in "Signed by %1".
QString who(const CommitSignature& signature) {
    return signature.signer.isEmpty() ? QStringLiteral("an unknown key") : signature.signer;
}

} // namespace

SignatureLabel::SignatureLabel(const CommitSignature& signature, QWidget* parent)
    : QWidget(parent), m_signature(signature) {
    setToolTip(help());
    // The sentence is painted rather than held by a child label, so a screen reader gets it from
    // here.
    setAccessibleName(text(signature));
}

QString SignatureLabel::text(const CommitSignature& signature) {
    using Status = CommitSignature::Status;
    switch (signature.status) {
    case Status::good:
        // A good signature without a signer reads just "Verified", not the fallback words of who.
        return signature.signer.isEmpty() ? QStringLiteral("Verified")
                                          : QStringLiteral("Verified, ") + signature.signer;
    case Status::untrusted:
        return QStringLiteral("Signed by %1, with a key not marked trusted").arg(who(signature));
    case Status::bad:
        return QStringLiteral(
            "Bad signature: the commit changed after it was signed, or the key does not match");
    case Status::expired:
        return QStringLiteral("Signed by %1, with an expired key").arg(who(signature));
    case Status::revoked:
        return QStringLiteral("Signed by %1, with a revoked key").arg(who(signature));
    case Status::unchecked:
        return QStringLiteral("Signed, but there is no key here to check it with");
    }
    // Reached by a status that has no case above; the label then has no sentence.
    return {};
}

QString SignatureLabel::symbol(CommitSignature::Status status) {
    using Status = CommitSignature::Status;
    switch (status) {
    case Status::good:
        return QStringLiteral("checkmark.seal");
    case Status::untrusted:
        return QStringLiteral("seal");
    case Status::bad:
    // Shares its symbol with a bad signature, and its colour in the method below, so only the
    // sentence tells the two apart.
    case Status::revoked:
        return QStringLiteral("xmark.seal");
    case Status::expired:
        return QStringLiteral("clock.badge.exclamationmark");
    case Status::unchecked:
        return QStringLiteral("questionmark.diamond");
    }
    return {};
}

Color SignatureLabel::color(CommitSignature::Status status) {
    using Status = CommitSignature::Status;
    switch (status) {
    case Status::good:
        return Color::positive;
    case Status::untrusted:
        return Color::inkSecondary;
    case Status::bad:
    case Status::revoked:
        return Color::negative;
    case Status::expired:
        return Color::warning;
    case Status::unchecked:
        return Color::inkTertiary;
    }
    return Color::ink;
}

QString SignatureLabel::help() {
    return QStringLiteral("Checked against the keys your Git is set up with: gpg's keyring, or "
                          "gpg.ssh.allowedSignersFile for SSH");
}

QSize SignatureLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal side = std::ceil(metrics.height());
    // Must match the geometry in paintEvent. A font height of 15.2 gives a side of 16, and a
    // sentence 100.3 wide gives 16 + 4 + 100.3, rounded up to 121. As this is the minimum size
    // too, layouts keep the whole sentence visible.
    return {int(std::ceil(side + gap + metrics.horizontalAdvance(text(m_signature)))), int(side)};
}

void SignatureLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = Tokens::color(color(m_signature.status), this);
    const qreal side = std::ceil(QFontMetricsF(font()).height());
    // The square is centred vertically and then drawn in by 1 on each edge: in a label 24 high, a
    // side of 16 starts at 4 and leaves a symbol of 14 by 14.
    Symbols::paint(&painter, QRectF(0, (height() - side) / 2, side, side).adjusted(1, 1, -1, -1),
                   symbol(m_signature.status), tint);
    painter.setPen(tint);
    painter.drawText(QRectF(side + gap, 0, width() - side - gap, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text(m_signature));
}

} // namespace corvask
