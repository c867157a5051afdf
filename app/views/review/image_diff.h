#pragma once

#include "app/model/repository_pointer.h"
#include "kit/git/file_changes.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace corvask {

class RepositoryState;

// The body of a changed image in the review diff: its old and new versions side by side, each
// with its size and byte count. Both versions load again whenever the file's change does; the
// pictures shown stay until the new ones are decoded.
class ImageDiff : public QWidget {
    Q_OBJECT

  public:
    // One side: the bytes' count when they were found, the picture when they decode.
    struct Side {
        std::optional<QImage> image;
        std::optional<qint64> bytes;
    };
    struct Versions {
        Side before;
        Side after;
    };

    ImageDiff(RepositoryState* model, const FileChanges& file, QWidget* parent = nullptr);

    const FileChanges& file() const { return m_file; }
    // A change of fingerprint, or of the file's bytes, loads both sides again.
    void setFile(const FileChanges& file);
    // Absent until the first load has finished.
    const std::optional<Versions>& versions() const { return m_versions; }

    // "W×H · size" when the side has a picture, else empty.
    QString detail(bool after) const;
    // "Loading…", "None" or "Not an image corvask can show" in place of a picture; empty when there
    // is one.
    QString placeholder(bool after) const;
    // Where the picture of a side is drawn; empty without one.
    QRect pictureRect(bool after) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The height while nothing is loaded: the label line and the smallest box.
    static int placeholderHeight();

    // Decodes with the platform's readers and their allocation limit; absent when it cannot.
    static std::optional<QImage> decode(const QByteArray& bytes);
    static QString byteCount(qint64 bytes);

  Q_SIGNALS:
    // The pictures arrived, and with them perhaps another height.
    void loaded();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The fingerprint has no lines of a binary file, so the worktree file's size and time join it.
    QCoro::Task<QString> identity();
    QCoro::Task<> reloadIfChanged();
    QCoro::Task<> load(quint64 generation, QString path);
    const Side* side(bool after) const;
    // The box a side's picture sits in, and the picture inside it.
    QRect boxRect(bool after, int width) const;
    int boxHeight(int width) const;
    QRect fitted(const QImage& image, const QRect& box) const;
    // The side's picture scaled to its place, scaled again only when the picture or place changes.
    const QPixmap& scaled(bool after, const QSize& size);

    RepositoryPointer m_model;
    FileChanges m_file;
    std::optional<Versions> m_versions;
    QString m_loadedIdentity;
    quint64 m_generation = 0;
    quint64 m_checks = 0;
    struct Scaled {
        qint64 source = 0;
        QSize size;
        QPixmap pixmap;
    };
    Scaled m_scaled[2];
};

} // namespace corvask
