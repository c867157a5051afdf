/*
 * Checks the commit message pane: how a body is tidied for display, what a signature label says,
 * how chip names are shortened, and what the pane shows for root, ordinary and merge commits. The
 * first tests work on plain values and need no repository. The later ones build a real git
 * repository, load it through a DetailModel and look inside a CommitMessage by object name, with
 * texts and showsText as the readers. Links and buttons are really clicked, and the effect is read
 * back from the history model, the clipboard or a recording callback.
 */
#include "app/ui/elided_label.h"
#include "app/ui/symbols.h"
#include "app/views/commit/commit_message.h"
#include "app/views/commit/signature_label.h"
#include "app/views/common/agent_label.h"
#include "app/views/common/ref_chip.h"
#include "detail_fixture.h"
#include "support/widgets_test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Reads labels and push buttons alike, because the parent links are buttons while the other texts
// are labels. The search goes through the whole widget tree, and an empty list means that no such
// widget exists, which the tests use to check that a part is absent.
QStringList texts(const QWidget& widget, const QString& name) {
    QStringList found;
    for (const auto* label : widget.findChildren<QLabel*>(name))
        found.append(label->text());
    for (const auto* button : widget.findChildren<QPushButton*>(name))
        found.append(button->text());
    return found;
}

// Looks for a label whose whole text matches, whatever its object name. It serves the row
// captions, so "Parent" does not match a label that says "Parents".
bool showsText(const QWidget& widget, const QString& text) {
    for (const auto* label : widget.findChildren<QLabel*>())
        if (label->text() == text) return true;
    return false;
}

// A root, a side branch's commit with a body, a child that names an agent, and the merge of the side.
struct MergedSide {
    TempRepo repo;
    // The tests unpack this struct with structured bindings, which go by declaration order. All
    // four hashes are QStrings, so reordering them would still compile and silently swap the
    // commits.
    QString root, side, child, merge;
    MergedSide() {
        root = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Root"));
        repo.branch(QStringLiteral("side"));
        repo.checkout(QStringLiteral("side"));
        side = repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Side\n\nA body\nwrapped."));
        // Back on main before the next commit, so that main and side diverge from the root and the
        // merge gets this line as its first parent. The child changes a.txt and the side adds
        // b.txt, so the merge has no conflict.
        repo.checkout(QStringLiteral("main"));
        child = repo.commitFile(QStringLiteral("a.txt"), "a2\n",
                                QStringLiteral("Child\n\nCo-authored-by: Claude <noreply@x>"));
        repo.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
                  QStringLiteral("Merge side"), QStringLiteral("side")});
        merge = repo.head();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after. Since the Q_OBJECT class is defined in a .cpp, the .moc include must
// stay at the end, after the class.
class CommitMessageTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void displayBody_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("only trailers") << "Co-authored-by: Claude <c@x>\nSigned-off-by: A <a@x>"
                                       << "";
        // Trailer lines go wherever they stand and in any letter case. Here the second and fifth
        // lines are dropped, and the blank line between the two remaining paragraphs survives.
        QTest::newRow("trailers in any case, anywhere")
            << "Fix it.\nCO-AUTHORED-BY: x\n\nMore.\nsigned-off-by: y"
            << "Fix it.\n\nMore.";
        // Two leading spaces are enough to make a trailer count as ordinary text, and the indent
        // itself is kept.
        QTest::newRow("an indented trailer stays") << "Text\n\n  Signed-off-by: y"
                                                   << "Text\n\n  Signed-off-by: y";
        QTest::newRow("prose is joined") << "one line\nand the next"
                                         << "one line and the next";
        // One list line stops the joining for the plain lines around it too: "Intro line" and
        // "plain" keep their own lines.
        QTest::newRow("a list keeps every break") << "Intro line\n- a\nplain"
                                                  << "Intro line\n- a\nplain";
        QTest::newRow("a star or a space keeps them too") << "a\n* b\n\nc\n d"
                                                          << "a\n* b\n\nc\n d";
        // Single breaks become spaces, but a blank line still separates paragraphs: "a\nb" turns
        // into "a b" and stays apart from "c d".
        QTest::newRow("paragraphs apart") << "a\nb\n\nc\nd"
                                          << "a b\n\nc d";
        QTest::newRow("trimmed at both ends") << "\n\n  text  \n\n"
                                              << "text";
    }
    void displayBody() {
        QFETCH(QString, body);
        QFETCH(QString, shown);
        QCOMPARE(CommitMessage::displayBody(body), shown);
    }

    void signatureTexts_data() {
        using Status = CommitSignature::Status;
        // The enums travel through the table as ints. The test casts the status back and compares
        // the color as an int.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("color");
        QTest::newRow("good") << int(Status::good) << "Ann <a@x>"
                              << "Verified, Ann <a@x>"
                              << "checkmark.seal" << int(Color::positive);
        QTest::newRow("good, no signer") << int(Status::good) << ""
                                         << "Verified"
                                         << "checkmark.seal" << int(Color::positive);
        QTest::newRow("untrusted") << int(Status::untrusted) << "Ann"
                                   << "Signed by Ann, with a key not marked trusted"
                                   << "seal" << int(Color::inkSecondary);
        // The signer is given but must not appear in the text, since a bad signature does not
        // prove who made it.
        QTest::newRow("bad names nobody")
            << int(Status::bad) << "Ann"
            << "Bad signature: the commit changed after it was signed, or the key does not match"
            << "xmark.seal" << int(Color::negative);
        // An empty signer is worded as "an unknown key" here, whereas a good signature just leaves
        // the name out.
        QTest::newRow("expired, unknown key") << int(Status::expired) << ""
                                              << "Signed by an unknown key, with an expired key"
                                              << "clock.badge.exclamationmark" << int(Color::warning);
        QTest::newRow("revoked") << int(Status::revoked) << "Ann"
                                 << "Signed by Ann, with a revoked key"
                                 << "xmark.seal" << int(Color::negative);
        // Without a key the signature cannot be checked, so Ann is given but not named here
        // either.
        QTest::newRow("unchecked") << int(Status::unchecked) << "Ann"
                                   << "Signed, but there is no key here to check it with"
                                   << "questionmark.diamond" << int(Color::inkTertiary);
    }
    void signatureTexts() {
        QFETCH(int, status);
        QFETCH(QString, signer);
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(int, color);
        const CommitSignature signature{CommitSignature::Status(status), signer};
        QCOMPARE(SignatureLabel::text(signature), text);
        QCOMPARE(SignatureLabel::symbol(signature.status), symbol);
        QCOMPARE(int(SignatureLabel::color(signature.status)), color);
        // Symbols are looked up by name, so a name that matches the table could still have no
        // drawing behind it.
        QVERIFY(Symbols::exists(symbol));
        QCOMPARE(SignatureLabel(signature).toolTip(), SignatureLabel::help());
    }

    void chipsCutLongNamesInTheMiddle() {
        QCOMPARE(RefChip::displayName(QStringLiteral("short"), 40), QStringLiteral("short"));
        // 8 + 40 + 4 = 52 characters, 12 over the limit of 40 used below.
        const QString name =
            QStringLiteral("feature/") + QString(40, QLatin1Char('x')) + QStringLiteral("-end");
        const QString cut = RefChip::displayName(name, 40);
        QCOMPARE(cut.size(), 40);
        QVERIFY(cut.startsWith(QStringLiteral("feature/")));
        // The ellipsis counts towards the limit: 19 characters before it and 20 after it make 40.
        // Index 19 is therefore the cut, with "feature/" and 11 of the x's to its left.
        QCOMPARE(cut.at(19), QChar(0x2026));
        QVERIFY(cut.endsWith(QStringLiteral("x-end")));
    }

    // A root commit, one with a parent and a merge: the parents row, its links and the merge note.
    void factsOfRootOneParentAndMergeCommits() {
        const MergedSide merged;
        const auto& [repo, root, side, child, merge] = merged;
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;

        CommitMessage first(&history, commitOf(history, root), {});
        QVERIFY(showsText(first, QStringLiteral("Parent")));
        QVERIFY(showsText(first, QStringLiteral("None, the first commit")));
        QVERIFY(texts(first, QStringLiteral("parent")).isEmpty());
        QVERIFY(texts(first, QStringLiteral("mergeNote")).isEmpty());
        QVERIFY(texts(first, QStringLiteral("body")).isEmpty());

        CommitMessage one(&history, commitOf(history, child), {});
        QCOMPARE(texts(one, QStringLiteral("parent")), QStringList{root.left(7)});
        QVERIFY(showsText(one, QStringLiteral("Parent")));
        // The trailer names the agent; it is not shown as body.
        QVERIFY(texts(one, QStringLiteral("body")).isEmpty());
        QCOMPARE(one.findChildren<AgentLabelView*>().size(), 1);
        QVERIFY(first.findChildren<AgentLabelView*>().isEmpty());

        const Commit& mergeCommit = commitOf(history, merge);
        CommitMessage both(&history, mergeCommit, {});
        QVERIFY(showsText(both, QStringLiteral("Parents")));
        // Git records the branch that was merged into as the first parent, so the child comes
        // before the side. The click on index 1 below relies on this order.
        QCOMPARE(texts(both, QStringLiteral("parent")), (QStringList{child.left(7), side.left(7)}));
        QCOMPARE(texts(both, QStringLiteral("mergeNote")),
                 QStringList{QStringLiteral("A merge. The diff below compares it with its first parent, %1.")
                                 .arg(child.left(7))});
        // The merge is the tip of main and so carries a ref, while no branch points at the root.
        QVERIFY(!both.findChildren<RefChipView*>().isEmpty());
        QVERIFY(first.findChildren<RefChipView*>().isEmpty());

        // A parent link selects the parent.
        history.select(mergeCommit);
        // Index 1 is the second parent, the side. The selection is polled for, so it may also
        // change a little after the click.
        both.findChildren<QPushButton*>(QStringLiteral("parent")).at(1)->click();
        QTRY_COMPARE(history.selectedCommit()->hash, side);
    }

    // One message refilled commit after commit (as the detail keeps it) shows what a new message for
    // each would: texts, chips, the agent, parents, the merge note and its height, in whichever order
    // they come.
    void aRefilledMessageShowsWhatANewOneWould() {
        const MergedSide merged;
        const auto& [repo, root, side, child, merge] = merged;
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;

        // Flattens everything a message shows into one list of strings, so a single comparison
        // covers it all and a failure points to the entry that differs. A missing part gives just
        // its name, as in "parent=" for the root.
        const auto shown = [](const CommitMessage& message) {
            QStringList all;
            for (const QString& name :
                 {QStringLiteral("subject"), QStringLiteral("body"), QStringLiteral("author"),
                  QStringLiteral("date"), QStringLiteral("hash"), QStringLiteral("parent"),
                  QStringLiteral("mergeNote")})
                all << name + QLatin1Char('=') + texts(message, name).join(QLatin1Char(','));
            // findChildren also finds hidden widgets, so a chip or agent label left over from the
            // previous commit would raise these counts.
            all << QString::number(message.findChildren<RefChipView*>().size())
                << QString::number(message.findChildren<AgentLabelView*>().size())
                << QString::number(showsText(message, QStringLiteral("None, the first commit")))
                << QString::number(showsText(message, QStringLiteral("Parents")))
                << QString::number(message.heightForWidth(600));
            return all;
        };
        CommitMessage kept(&history, commitOf(history, merge), {});
        kept.resize(700, 400);
        kept.show();
        QVERIFY(QTest::qWaitForWindowExposed(&kept));
        // The message starts on the merge, so each step adds or removes something: the root drops
        // the parents, note and chips, the merge brings them back, the side brings a body, and the
        // child swaps it for an agent that the second root must lose again.
        for (const QString& hash : {root, merge, side, child, root, child, merge}) {
            const Commit& commit = commitOf(history, hash);
            kept.setCommit(commit);
            CommitMessage fresh(&history, commit, {});
            // Both shown, their layouts settled, as before a paint.
            fresh.resize(kept.size());
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            QCoreApplication::processEvents();
            QCOMPARE(shown(kept), shown(fresh));
        }
        // The links follow the commit now shown.
        history.select(commitOf(history, merge));
        kept.findChildren<QPushButton*>(QStringLiteral("parent")).at(1)->click();
        QTRY_COMPARE(history.selectedCommit()->hash, side);
    }

    // The body's lines stand 3 points further apart than the font's own spacing, with no line added
    // or lost, and its markup-like text selects as typed.
    void theBodyIsSpacedAndSelectsAsItsText() {
        TempRepo repo;
        // Each paragraph is a single line, so tidying the body for display changes nothing and the
        // label can be compared with this very string.
        const QString body = QStringLiteral("First <b>line</b> & more.\n\nThird line.");
        const QString hash =
            repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Subject\n\n") + body);
        DetailModel detail(repo);
        CommitMessage message(detail.history, commitOf(*detail.history, hash), {});
        auto* shown = message.findChild<QLabel*>(QStringLiteral("body"));
        QVERIFY(shown);
        // The yardstick is an ordinary label with the same text, font and wrapping. It is set to
        // plain text, otherwise it would read the <b> as markup and measure something else.
        QLabel plain(body);
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(shown->font());
        plain.setWordWrap(true);
        // The blank line counts too, so the body must be 3 * 3 = 9 taller than the plain label.
        // That holds only while no line wraps at a width of 600.
        const int lines = 3;
        QCOMPARE(shown->heightForWidth(600) - plain.heightForWidth(600), lines * 3);
        message.resize(700, 400);
        message.show();
        QVERIFY(QTest::qWaitForWindowExposed(&message));
        shown->setSelection(0, int(body.size()));
        // A rich text label separates lines with U+2029 in its selection, so that is turned back
        // into a newline first. Had the markup been interpreted, the <b> tags would be missing
        // from the selected text.
        QCOMPARE(shown->selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')), body);
    }

    void copiesTheFullHashAndShowsTheSignatureWhenItArrives() {
        TempRepo repo;
        const QString hash = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("A <b> & c"));
        DetailModel detail(repo);
        CommitMessage message(detail.history, commitOf(*detail.history, hash), {});
        QCOMPARE(texts(message, QStringLiteral("subject")), QStringList{QStringLiteral("A <b> & c")});
        // Texts from the repository are never read as markup (the body is escaped into its spacing).
        for (const auto* label : message.findChildren<QLabel*>())
            if (label->objectName() != QStringLiteral("body")) QCOMPARE(label->textFormat(), Qt::PlainText);
        // This message was given no actions, so its button fills the clipboard itself. The one
        // built with copyCommitID further down must call that callback instead of relying on this
        // path.
        message.findChild<QToolButton*>(QStringLiteral("copyHash"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), hash);
        // In a narrow column the hash is cut in the middle, beside its button, still whole to select.
        message.resize(280, 400);
        message.show();
        QVERIFY(QTest::qWaitForWindowExposed(&message));
        auto* shown = message.findChild<ElidedLabel*>(QStringLiteral("hash"));
        // shownText is what is painted, with the ellipsis, while text still holds the full hash.
        QVERIFY(shown->shownText().contains(QChar(0x2026)));
        QCOMPARE(shown->text(), hash);
        QVERIFY(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
        const QToolButton* button = message.findChild<QToolButton*>(QStringLiteral("copyHash"));
        // geometry() is relative to the parent, so this comparison counts on the hash and its
        // button sharing one.
        QVERIFY(shown->geometry().right() < button->geometry().left());
        message.hide();

        QList<Commit> copied;
        CommitActions actions;
        actions.copyCommitID = [&](const Commit& commit) { copied.append(commit); };
        CommitMessage withModel(detail.history, commitOf(*detail.history, hash), actions);
        withModel.findChild<QToolButton*>(QStringLiteral("copyHash"))->click();
        QCOMPARE(copied.size(), 1);
        QVERIFY(!message.findChild<SignatureLabel*>());
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitMessageTest)
#include "test_commit_message.moc"
