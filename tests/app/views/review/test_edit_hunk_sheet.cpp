/*
 * Opens the sheet for editing a hunk on a real repository and checks what reaches git's index when
 * the text is staged or the sheet is dismissed. Each test first begins an edit through
 * ReviewOperations, then builds the sheet from the edit that ReviewState holds, and settles the
 * model before the repository goes away. The last test saves pictures of the sheet in both
 * appearances.
 */
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/ui/tokens.h"
#include "app/views/review/edit_hunk_sheet.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

class EditHunkSheetTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

    // a/b/c.txt with its third line changed in the worktree, and an edit of that hunk begun.
    ViewModel editing(TempRepo& repo) {
        // With five lines and the third changed, three lines of context cover the whole file, so
        // hunk 0 is the only hunk and its text is all five lines.
        repo.commitFile(QStringLiteral("a/b/c.txt"), "1\n2\n3\n4\n5\n");
        repo.write(QStringLiteral("a/b/c.txt"), "1\n2\nthree\n4\n5\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        ReviewOperations::of(*model).editHunk(changedFile(*model, QStringLiteral("a/b/c.txt")), 0);
        return model;
    }

  private Q_SLOTS:
    void stagesExactlyTheEditedText() {
        TempRepo repo;
        auto model = editing(repo);
        // The edit may be dereferenced because editing() has just begun one.
        const auto sheet = std::make_unique<EditHunkSheet>(model.get(), *ReviewState::of(*model).hunkEdit());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Edit and stage a hunk of c.txt"));
        QCOMPARE(sheet->editor()->toPlainText(), QStringLiteral("1\n2\nthree\n4\n5"));

        sheet->editor()->setPlainText(QStringLiteral("1\n2\nby hand\n4\n5"));
        // Set up before the click, so that the signal cannot be missed.
        QSignalSpy finished(sheet.get(), &QDialog::finished);
        sheet->show();
        QTest::mouseClick(sheet->stageButton(), Qt::LeftButton);
        // Pressed once, it stays disabled; Cancel does not.
        QVERIFY(!sheet->stageButton()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());
        // A click on a disabled button does nothing, so finished still comes just once.
        QTest::mouseClick(sheet->stageButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        // The path after a colon names the index's copy. It ends in a newline although the
        // editor's text has none.
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":a/b/c.txt")}),
                 QStringLiteral("1\n2\nby hand\n4\n5\n"));
        // Staging writes to the index alone: the worktree keeps "three", not "by hand".
        QCOMPARE(repo.read(QStringLiteral("a/b/c.txt")), QByteArray("1\n2\nthree\n4\n5\n"));
        settle(*model);
    }

    void escapeClosesWithoutStaging() {
        TempRepo repo;
        auto model = editing(repo);
        EditHunkSheet sheet(model.get(), *ReviewState::of(*model).hunkEdit());
        // Differs from the hunk's own text, so the empty cached diff below shows that the edit was
        // dropped.
        sheet.editor()->setPlainText(QStringLiteral("anything"));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QSignalSpy finished(&sheet, &QDialog::finished);
        QTest::keyClick(&sheet, Qt::Key_Escape);
        // Checked without waiting, as Escape closes the dialog within the key event.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(repo.git({QStringLiteral("diff"), QStringLiteral("--cached")}), QString());
        settle(*model);
    }

    void grabsInLightAndDark() {
        TempRepo repo;
        auto model = editing(repo);
        for (const bool dark : {false, true}) {
            EditHunkSheet sheet(model.get(), *ReviewState::of(*model).hunkEdit());
            // Set before the sheet is shown, so that it is first painted in the appearance being
            // grabbed.
            Tokens::forceAppearance(&sheet, dark);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            QVERIFY(saveGrab(sheet, QStringLiteral("edit-hunk-sheet-%1.png")
                                        .arg(dark ? QLatin1String("dark") : QLatin1String("light"))));
        }
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(EditHunkSheetTest)
#include "test_edit_hunk_sheet.moc"
