/*
 * Checks how worktree records are read from git's list text, how a record derives its name and URL
 * from its path, and how it goes to JSON and back. The list text is written out in the tests, in
 * the line-ended and the NUL-ended form, so no repository is needed. Expected records come from
 * one helper and are compared whole. An absent head or branch is std::nullopt throughout, which is
 * a different result from a head that is present but empty.
 */
#include "kit/git/worktree.h"
#include "support/isolation.h"

#include <QJsonDocument>

using namespace corvask;

namespace {
Worktree worktree(const QString& path, std::optional<QString> head, std::optional<QString> branch,
                  bool isMain, bool isLocked = false, bool isPrunable = false) {
    // The values are matched by position, so the three flags must stay in this order: a swap of
    // two bools would still compile.
    return {path, std::move(head), std::move(branch), isMain, isLocked, isPrunable};
}
} // namespace

class WorktreeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void parsesThePorcelainList() {
        // The first block is the main worktree. The path keeps its blank, "refs/heads/main"
        // becomes "main", "detached" leaves the branch absent, and "locked" needs no reason to
        // count.
        const QString text = QStringLiteral("worktree /r\nHEAD abc\nbranch refs/heads/main\n\n"
                                            "worktree /r/wt two\nHEAD def\ndetached\nlocked\n\n");
        QCOMPARE(
            Worktree::parseList(text),
            QList<Worktree>(
                {worktree(QStringLiteral("/r"), QStringLiteral("abc"), QStringLiteral("main"), true),
                 worktree(QStringLiteral("/r/wt two"), QStringLiteral("def"), std::nullopt, false, true)}));

        // No final empty line; reasons after locked and prunable; a second space kept in the value;
        // a branch outside refs/heads; lines before any worktree ignored.
        const QString odd = QStringLiteral(
            "HEAD lost\nworktree /bare\nbare\n\n"
            "worktree /x\nbranch  refs/heads/b\nlocked because\nprunable gitdir file points nowhere\n"
            "worktree /y\n  branch refs/remotes/o/m\nHEAD");
        // "/bare" comes first and so is the main one. "branch  refs/heads/b" is cut at its first
        // blank, so the value starts with a blank and its prefix no longer matches. "/y" starts a
        // new record without an empty line before it, and its lone "HEAD" gives an empty head, not
        // an absent one.
        QCOMPARE(Worktree::parseList(odd),
                 QList<Worktree>(
                     {worktree(QStringLiteral("/bare"), std::nullopt, std::nullopt, true),
                      worktree(QStringLiteral("/x"), std::nullopt, QStringLiteral(" refs/heads/b"), false,
                               true, true),
                      worktree(QStringLiteral("/y"), QString(), QStringLiteral("refs/remotes/o/m"), false)}));
        QCOMPARE(Worktree::parseList(QString()), QList<Worktree>());

        // QStringLiteral takes its length from the array, so the text goes on past the NULs. With
        // NUL as the separator, a line break can be part of a path.
        const QString zeroEnded = QStringLiteral("worktree /r\0HEAD abc\0branch refs/heads/main\0\0"
                                                 "worktree /r/line\nbreak\0HEAD def\0detached\0\0");
        QCOMPARE(
            Worktree::parseList(zeroEnded),
            QList<Worktree>(
                {worktree(QStringLiteral("/r"), QStringLiteral("abc"), QStringLiteral("main"), true),
                 worktree(QStringLiteral("/r/line\nbreak"), QStringLiteral("def"), std::nullopt, false)}));
    }

    void derivedNameAndUrl() {
        const Worktree tree = worktree(QStringLiteral("/r/wt two"), std::nullopt, std::nullopt, false);
        QCOMPARE(tree.name(), QStringLiteral("wt two"));
        QCOMPARE(tree.url(), QUrl::fromLocalFile(QStringLiteral("/r/wt two")));
    }

    void jsonRoundTripAndRequiredKeys() {
        // Between them the two records hold each flag once as true and once as false.
        const Worktree full =
            worktree(QStringLiteral("/r"), QStringLiteral("abc"), QStringLiteral("main"), true, false, true);
        const Worktree bare = worktree(QStringLiteral("/b"), std::nullopt, std::nullopt, false, true);
        // QJsonObject sorts its keys, which makes the exact bytes comparable. Absent optionals
        // write no key at all.
        QCOMPARE(QJsonDocument(bare.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"isLocked":true,"isMain":false,"isPrunable":false,"path":"/b"})"));
        for (const Worktree& tree : {full, bare})
            QCOMPARE(Worktree::fromJson(tree.toJson()), tree);

        // Reading accepts an explicit null as absent, although writing leaves the key out.
        QJsonObject withNulls = bare.toJson();
        withNulls.insert(QStringLiteral("head"), QJsonValue::Null);
        withNulls.insert(QStringLiteral("branch"), QJsonValue::Null);
        QCOMPARE(Worktree::fromJson(withNulls), bare);
        // Starting from a complete object means that each pass lacks just one key, so the refusal
        // can come from nothing else.
        for (const char* key : {"path", "isMain", "isLocked", "isPrunable"}) {
            QJsonObject missing = full.toJson();
            missing.remove(QString::fromUtf8(key));
            QCOMPARE(Worktree::fromJson(missing), std::nullopt);
        }
        QJsonObject wrongType = full.toJson();
        // An optional key with the wrong type refuses the whole record; it is not treated as
        // absent.
        wrongType.insert(QStringLiteral("head"), 3);
        QCOMPARE(Worktree::fromJson(wrongType), std::nullopt);
    }
};

CORVASK_TEST_MAIN(WorktreeTest)
#include "test_worktree.moc"
