#include "app/ui/tokens.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace corvask;
using namespace corvask::testing;

class ControlRimStyleTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // On the dark canvas a field that takes several lines shows its edge as a one-line field does:
    // the middle of its left edge stands out from the window beside it and from the field's inside,
    // in the light look as in the dark.
    void typingFieldsShowTheirEdgeInEitherLook() {
        for (const bool dark : {false, true}) {
            QWidget window;
            Tokens::forceAppearance(&window, dark);
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(12, 12, 12, 12);
            auto* line = new QLineEdit(&window);
            auto* plain = new QPlainTextEdit(&window);
            auto* rich = new QTextEdit(&window);
            for (QWidget* field : std::initializer_list<QWidget*>{line, plain, rich})
                column->addWidget(field);
            window.resize(280, 220);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QImage shot = window.grab().toImage();
            const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(shot.save(artefactPath(QStringLiteral("typing-fields-%1.png").arg(look))));
            const auto contrast = [&](const QWidget* field) {
                const QPoint edge(field->x(), field->y() + field->height() / 2);
                const int rim = shot.pixelColor(edge).lightness();
                return std::min(std::abs(rim - shot.pixelColor(edge - QPoint(6, 0)).lightness()),
                                std::abs(rim - shot.pixelColor(edge + QPoint(6, 0)).lightness()));
            };
            for (const QWidget* field : std::initializer_list<const QWidget*>{line, plain, rich})
                QVERIFY2(contrast(field) >= 16, qPrintable(look + QStringLiteral(" %1: %2")
                                                                      .arg(field->metaObject()->className())
                                                                      .arg(contrast(field))));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(ControlRimStyleTest)
#include "test_control_rim_style.moc"
