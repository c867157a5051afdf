/*
 * Shows two versions of a picture beside each other and keeps them current. A change of file or a
 * finished refresh leads to a check that compares a key made of the change's fingerprint and the
 * worktree file's size and time. A new key starts a load, which reads both versions, decodes them
 * on the pool and swaps them in together. Counters number the checks and the loads, so a result
 * that comes back late is dropped. Layout and painting read the stored versions through one
 * accessor, and show a placeholder text until they arrive.
 */
#include "app/views/review/image_diff.h"

#include "app/model/changes_state.h"
#include "app/model/git_pool.h"
#include "app/model/review_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/ui/tabular_digits.h"
#include "app/ui/tokens.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace corvask {

namespace {

constexpr int inset = 14;
constexpr int columnSpacing = 12;
constexpr int headerSpacing = 6;
constexpr int pictureInset = 8;
constexpr int minimumBox = 80;
constexpr int maximumBox = 280;

QFont labelFont() {
    QFont font = Font::style(TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    return font;
}

int headerHeight() {
    // The label and the sizes share this line in two fonts, so the taller one sets its height.
    return std::max(QFontMetrics(labelFont()).height(),
                    QFontMetrics(Font::style(TextStyle::caption2)).height());
}

int columnWidth(int width) {
    // A width of 600 gives (600 - 28 - 12) / 2 = 280 for a column. Below 40 the result would be
    // negative, so it stops at 0.
    return std::max(0, (width - 2 * inset - columnSpacing) / 2);
}

} // namespace

ImageDiff::ImageDiff(RepositoryState* model, const FileChanges& file, QWidget* parent)
    : QWidget(parent), m_model(model), m_file(file) {
    setObjectName(QStringLiteral("ImageDiff"));
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // An edited picture leaves the changes as they were, so every finished refresh looks again.
    if (model)
        connect(&ChangesState::of(*model), &ChangesState::isLoadingChanged, this, [this] {
            // The signal also comes when a refresh starts; the look waits for the end.
            if (m_model && !ChangesState::of(*m_model).isLoading()) reloadIfChanged();
        });
    reloadIfChanged();
}

void ImageDiff::setFile(const FileChanges& file) {
    m_file = file;
    reloadIfChanged();
}

QCoro::Task<QString> ImageDiff::identity() {
    QString key = m_file.fingerprint();
    if (!m_model) co_return key;
    // The look at the disk waits on the pool: the folder may be slow or remote.
    auto looking = onGitPool(
        this, [file = WorktreeState::of(*m_model).selectedPath() + QLatin1Char('/') + m_file.path()] {
            // The path is put together before the job starts, so the job reads no member from the
            // pool's thread. A missing file adds nothing to the key, so deleting the file changes
            // the key too.
            const QFileInfo info(file);
            if (!info.exists()) return QString();
            return QString::fromUtf8("#%1#%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
        });
    key += co_await looking;
    co_return key;
}

QCoro::Task<> ImageDiff::reloadIfChanged() {
    // If check 2 starts while check 1 still waits, check 1 wakes with asked = 1 against m_checks =
    // 2 and stops, even when its key is new.
    const quint64 asked = ++m_checks;
    QCoro::Task<QString> identifying = identity();
    const QString key = co_await identifying;
    // A later check knows better.
    if (asked != m_checks || key == m_loadedIdentity) co_return;
    // Noted before the load runs, so a refresh that finds the same key meanwhile does not start a
    // second load.
    m_loadedIdentity = key;
    load(++m_generation, m_file.path());
}

std::optional<QImage> ImageDiff::decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader gets bytes without a file name, so the format is found from the content.
    QImageReader reader(&buffer);
    QImage image = reader.read();
    // A null image becomes an absent one. Code that finds an image in a side can therefore divide
    // by its width and height.
    if (image.isNull()) return std::nullopt;
    return image;
}

// In an English locale 2,400 bytes read "2 kB" and 1,500,000 read "1.5 MB".
QString ImageDiff::byteCount(qint64 bytes) {
    // Whole kilobytes, as file managers show them; tenths from a megabyte on.
    return QLocale().formattedDataSize(bytes, bytes < 1'000'000 ? 0 : 1, QLocale::DataSizeSIFormat);
}

QCoro::Task<> ImageDiff::load(quint64 wanted, QString path) {
    // The widget may be deleted during either wait, so after each one the members are reached
    // through this pointer, once it and the generation have been tested.
    QPointer<ImageDiff> self(this);
    if (!m_model) co_return;
    QCoro::Task<std::pair<std::optional<QByteArray>, std::optional<QByteArray>>> reading =
        ReviewOperations::of(*m_model).loadImageVersions(path);
    const auto bytes = co_await std::move(reading);
    const std::optional<QByteArray> old = bytes.first;
    const std::optional<QByteArray> current = bytes.second;
    if (!self || self->m_generation != wanted) co_return;
    // The job makes QImages, which may be built off the GUI thread; pixmaps are left to painting.
    // It works on its own copies of the byte arrays.
    auto decoding = onGitPool(self.data(), [old, current] {
        auto sideOf = [](const std::optional<QByteArray>& bytes) {
            Side side;
            if (!bytes) return side;
            side.bytes = bytes->size();
            side.image = decode(*bytes);
            return side;
        };
        return Versions{sideOf(old), sideOf(current)};
    });
    Versions versions = co_await decoding;
    if (!self || self->m_generation != wanted) co_return;
    self->m_versions = std::move(versions);
    // The height follows from the pictures, so the parent layout must ask again. The signal comes
    // last, when its receivers can already read the new versions and height.
    self->updateGeometry();
    self->update();
    Q_EMIT self->loaded();
}

const ImageDiff::Side* ImageDiff::side(bool after) const {
    // Null means that nothing has loaded yet, which differs from a side that loaded without bytes.
    // The pointer leads into m_versions and holds until the next load replaces them.
    if (!m_versions) return nullptr;
    return after ? &m_versions->after : &m_versions->before;
}

QString ImageDiff::detail(bool after) const {
    const Side* shown = side(after);
    if (!shown || !shown->image || !shown->bytes) return {};
    return QStringLiteral("%1\u00d7%2 \u00b7 %3")
        .arg(shown->image->width())
        .arg(shown->image->height())
        .arg(byteCount(*shown->bytes));
}

QString ImageDiff::placeholder(bool after) const {
    const Side* shown = side(after);
    // The order of the tests matters: no load yet, then no bytes, then bytes that did not decode.
    if (!shown) return QStringLiteral("Loading\u2026");
    if (!shown->bytes) return QStringLiteral("None");
    if (!shown->image) return QStringLiteral("Not an image corvask can show");
    return {};
}

QRect ImageDiff::fitted(const QImage& image, const QRect& box) const {
    const QRect room = box.adjusted(pictureInset, pictureInset, -pictureInset, -pictureInset);
    if (image.isNull() || room.width() <= 0 || room.height() <= 0) return {};
    // Scaled down to fit, never up: a small picture keeps its own size.
    const qreal scale =
        std::min({1.0, qreal(room.width()) / image.width(), qreal(room.height()) / image.height()});
    // A very flat picture would round to nothing: 4000×4 in a room 264 wide scales by 0.066 to a
    // height of 0.26, which is kept at 1.
    const QSize size(std::max(1, qRound(image.width() * scale)), std::max(1, qRound(image.height() * scale)));
    return QRect(room.x() + (room.width() - size.width()) / 2, room.y() + (room.height() - size.height()) / 2,
                 size.width(), size.height());
}

// Both sides share the height of the taller one. At width 600 the room is 280 - 16 = 264, so a
// 1000×500 picture scales by 0.264 to 132 high, and the box becomes 148. Before a load, or without
// pictures, it is minimumBox.
int ImageDiff::boxHeight(int width) const {
    int tallest = minimumBox;
    const int room = columnWidth(width) - 2 * pictureInset;
    for (const bool after : {false, true}) {
        const Side* shown = side(after);
        if (!shown || !shown->image || room <= 0) continue;
        const QImage& image = *shown->image;
        const qreal scale = std::min(
            {1.0, qreal(room) / image.width(), qreal(maximumBox - 2 * pictureInset) / image.height()});
        // Rounded up, so that the box does not come out a fraction too low and make fitted()
        // shrink the picture further.
        tallest = std::max(tallest, int(std::ceil(image.height() * scale)) + 2 * pictureInset);
    }
    return std::min(tallest, maximumBox);
}

int ImageDiff::heightForWidth(int width) const {
    return inset + headerHeight() + headerSpacing + boxHeight(width) + inset;
}

int ImageDiff::placeholderHeight() {
    // Equals heightForWidth() before a load, at whatever width, because boxHeight() then gives
    // minimumBox. The two sums must stay in step.
    return inset + headerHeight() + headerSpacing + minimumBox + inset;
}

QSize ImageDiff::sizeHint() const {
    return QSize(600, heightForWidth(600));
}

QRect ImageDiff::boxRect(bool after, int width) const {
    const int column = columnWidth(width);
    const int x = inset + (after ? column + columnSpacing : 0);
    return QRect(x, inset + headerHeight() + headerSpacing, column, boxHeight(width));
}

QRect ImageDiff::pictureRect(bool after) const {
    const Side* shown = side(after);
    if (!shown || !shown->image) return {};
    return fitted(*shown->image, boxRect(after, width()));
}

// The side must have an image; paintEvent makes sure by asking pictureRect() first. The reference
// holds until the next call for the same side.
const QPixmap& ImageDiff::scaled(bool after, const QSize& size) {
    Scaled& kept = m_scaled[after ? 1 : 0];
    const QImage& image = *side(after)->image;
    const qreal ratio = devicePixelRatioF();
    if (kept.source != image.cacheKey() || kept.size != size || kept.pixmap.devicePixelRatio() != ratio) {
        kept.source = image.cacheKey();
        kept.size = size;
        // Scaled to device pixels: 264×132 at a ratio of 2 makes 528×264, and the ratio set on the
        // pixmap draws it at 264×132 again. The size already has the picture's proportions, so the
        // aspect ratio need not be worked out anew.
        kept.pixmap =
            QPixmap::fromImage(image.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        kept.pixmap.setDevicePixelRatio(ratio);
    }
    return kept.pixmap;
}

void ImageDiff::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::raised, this));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int column = columnWidth(width());
    for (const bool after : {false, true}) {
        const int x = inset + (after ? column + columnSpacing : 0);
        const QRect header(x, inset, column, headerHeight());
        const QString label = after ? QStringLiteral("After") : QStringLiteral("Before");
        painter.setFont(labelFont());
        painter.setPen(Tokens::color(Color::inkSecondary, this));
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, label);
        const QString sizes = detail(after);
        if (!sizes.isEmpty()) {
            // Measured in the label's own font, before the painter changes to the smaller one, so
            // the sizes start just past the label.
            const int labelWidth = QFontMetrics(labelFont()).horizontalAdvance(label);
            painter.setFont(Font::style(TextStyle::caption2));
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            TabularDigits::paint(&painter, QRectF(header.adjusted(labelWidth + headerSpacing, 0, 0, 0)),
                                 Qt::AlignLeft, sizes);
        }

        const QRect box = boxRect(after, width());
        QPainterPath well;
        well.addRoundedRect(box, 6, 6);
        painter.fillPath(well, Tokens::color(Color::well, this));
        // The rectangle is also empty when the box is too narrow for a picture. The placeholder is
        // then an empty text and the well stays bare.
        if (const QRect picture = pictureRect(after); !picture.isEmpty()) {
            painter.drawPixmap(picture.topLeft(), scaled(after, picture.size()));
            continue;
        }
        painter.setFont(Font::style(TextStyle::caption));
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        painter.drawText(box, Qt::AlignCenter, placeholder(after));
    }
}

} // namespace corvask
