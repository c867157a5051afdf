/*
 * Checks how a diff area shows changed pictures side by side, using PNG files painted by the test
 * itself. Each test commits some pictures, changes them in the worktree, starts a model and shows
 * an area over it. The area makes ImageDiff child widgets while it draws, and they load their
 * pictures later, so tests fetch them through loaded(), which repaints and waits. The widgets
 * belong to the area, and the pointers to them are valid only as long as it lives.
 */
#include "app/views/review/diff_area.h"
#include "app/views/review/image_diff.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

#include <QBuffer>
#include <QPainter>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Encodes a filled picture with a translucent white ellipse, inset by a fifth on each side. For 40
// by 30 the insets are 8 and 6, which leaves an ellipse of 24 by 18.
QByteArray png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.drawEllipse(
        QRect(QPoint(), size)
            .adjusted(size.width() / 5, size.height() / 5, -size.width() / 5, -size.height() / 5));
    // The painter is ended by hand because it would otherwise still be active on the image while
    // it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class ImageDiffTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

    // The default height leaves room for several pictures at once, since a widget is found only
    // after the area has drawn it.
    std::unique_ptr<DiffArea> areaOver(RepositoryState& model, QSize size = {900, 1400}) {
        auto area = std::make_unique<DiffArea>(&model);
        area->resize(size);
        area->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(area.get());
        return area;
    }

    // The image diff of the path, once the area has drawn it and its first load has finished.
    ImageDiff* loaded(DiffArea& area, const QString& path) {
        ImageDiff* found = nullptr;
        // Each poll repaints first, as drawing is what brings the widget into being, and accepts
        // it only once versions() is filled. The wait between polls runs the event loop, so the
        // loading can finish.
        auto find = [&] {
            area.viewport()->repaint();
            for (ImageDiff* each : area.findChildren<ImageDiff*>())
                if (each->file().path() == path && each->versions()) found = each;
            return found != nullptr;
        };
        [[maybe_unused]] const bool done = QTest::qWaitFor(find, 20000);
        // Null after 20 seconds without a loaded widget, so callers verify the pointer before
        // using it.
        return found;
    }

  private Q_SLOTS:
    void showsBothSides() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("gone.png"), png({40, 30}, Qt::red));
        repo.commitFile(QStringLiteral("fake.png"), png({10, 10}, Qt::blue));
        repo.commitFile(QStringLiteral("big.png"), png({1600, 1200}, Qt::darkGreen));
        repo.remove(QStringLiteral("gone.png"));
        repo.write(QStringLiteral("tiny.png"), png({16, 16}, Qt::darkCyan));
        // The length of 14 counts the 13 characters and the null byte after them, which a plain C
        // string would lose.
        repo.write(QStringLiteral("fake.png"), QByteArray("not a picture\0", 14));
        repo.write(QStringLiteral("big.png"), png({1200, 1600}, Qt::darkMagenta));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model);

        ImageDiff* added = loaded(*area, QStringLiteral("tiny.png"));
        QVERIFY(added);
        // The flag picks the side: false is the old version and true the new one. An added file
        // has nothing on the old side, a deleted one nothing on the new.
        QCOMPARE(added->placeholder(false), QStringLiteral("None"));
        QVERIFY(added->detail(true).startsWith(QStringLiteral("16\u00d716 \u00b7 ")));
        // Never enlarged: drawn at its own size, in the middle of its box.
        QCOMPARE(added->pictureRect(true).size(), QSize(16, 16));

        ImageDiff* deleted = loaded(*area, QStringLiteral("gone.png"));
        QVERIFY(deleted);
        QCOMPARE(deleted->placeholder(true), QStringLiteral("None"));
        QVERIFY(deleted->detail(false).startsWith(QStringLiteral("40\u00d730 \u00b7 ")));

        ImageDiff* fake = loaded(*area, QStringLiteral("fake.png"));
        QVERIFY(fake);
        QCOMPARE(fake->placeholder(true), QStringLiteral("Not an image corvask can show"));
        QCOMPARE(fake->detail(true), QString());
        // Only the new side is unreadable; the committed blue picture still has its description.
        QVERIFY(!fake->detail(false).isEmpty());

        // A large one is scaled down into the box, which is at most 280 high.
        ImageDiff* big = loaded(*area, QStringLiteral("big.png"));
        QVERIFY(big);
        // The box loses 16 pixels of its height to margins, so the picture gets at most 264. At
        // that height a picture of 1200 by 1600 is 198 wide.
        QVERIFY(big->pictureRect(true).height() <= 280 - 16);
        QVERIFY(big->pictureRect(false).width() < 1600);
        // The height the area gives the widget has to be the one it asks for at its width.
        QCOMPARE(big->height(), big->heightForWidth(big->width()));
        settle(*model);
    }

    void reloadsWhenTheFileChanges() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("logo.png"), png({20, 20}, Qt::red));
        repo.write(QStringLiteral("logo.png"), png({24, 24}, Qt::blue));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model);
        ImageDiff* shown = loaded(*area, QStringLiteral("logo.png"));
        QVERIFY(shown);
        QCOMPARE(shown->versions()->after.image->size(), QSize(24, 24));

        repo.write(QStringLiteral("logo.png"), png({32, 32}, Qt::green));
        run(model.refresh());
        // Drawing again is what passes the refreshed file on to the widget.
        area->viewport()->repaint();
        // The earlier pictures stay until the new ones are decoded.
        QVERIFY(shown->versions());
        QTRY_COMPARE_WITH_TIMEOUT(shown->versions()->after.image->size(), QSize(32, 32), 20000);
        // The same widget has to be reused: the pointer from before the refresh now shows the new
        // size, and no second widget stands beside it.
        QCOMPARE(area->findChildren<ImageDiff*>().size(), 1);
        settle(*model);
    }

    void grabsInLightAndDark() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("icons/app.png"), png({96, 64}, QColor(0x4a, 0x90, 0xd9)));
        repo.write(QStringLiteral("icons/app.png"), png({128, 96}, QColor(0xe0, 0x6c, 0x3c)));
        repo.write(QStringLiteral("icons/new.png"), png({16, 16}, QColor(0x3c, 0xa0, 0x5a)));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        for (const bool dark : {false, true}) {
            auto area = areaOver(*model, {820, 520});
            Tokens::forceAppearance(area.get(), dark);
            // Both pictures must be loaded before the grab, or the saved image would show
            // unfinished boxes.
            QVERIFY(loaded(*area, QStringLiteral("icons/app.png")));
            QVERIFY(loaded(*area, QStringLiteral("icons/new.png")));
            QVERIFY(saveGrab(*area, QStringLiteral("image-diff-%1.png")
                                        .arg(dark ? QLatin1String("dark") : QLatin1String("light"))));
        }
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(ImageDiffTest)
#include "test_image_diff.moc"
