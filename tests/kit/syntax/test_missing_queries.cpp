/*
 * Checks what SyntaxGrammar does when query files are missing, by copying a few installed files
 * into a temporary root and pointing the query root there. The slots build on each other and rely
 * on Qt Test running them in declaration order: the first requests fail for lack of files, and the
 * last slot adds those files to show that the failures are remembered.
 */
#include "kit/syntax/syntax_grammar.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace corvask;

// Runs in its own process: grammars are created once per process, here from a query root with files missing.
class MissingQueriesTest : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    // The real query root, read before the variable is redirected; copy() still takes files from
    // here afterwards.
    QString installed;

    // Creates the parent folder first, since QFile::copy() does not. It also refuses to overwrite,
    // so copying the same file twice returns false.
    bool copy(const QString& relativePath) {
        QDir(root.path()).mkpath(QFileInfo(relativePath).path());
        return QFile::copy(installed + QLatin1Char('/') + relativePath, root.filePath(relativePath));
    }

  private Q_SLOTS:
    void initTestCase() {
        installed = SyntaxGrammar::queryRoot();
        for (const char* path : {"go/highlights.scm", "javascript/highlights.scm",
                                 "typescript/highlights.scm", "markdown/highlights.scm"})
            QVERIFY(copy(QString::fromUtf8(path)));
        qputenv(SyntaxGrammar::queryRootVariable, root.path().toUtf8());
    }

    void missingFilesRemoveOnlyTheirGrammars() {
        QVERIFY(SyntaxGrammar::forPath(QStringLiteral("a.go")));
        QVERIFY(SyntaxGrammar::forPath(QStringLiteral("a.ts")));
        // Without highlights-jsx.scm: JavaScript and TSX, which read it.
        QVERIFY(!SyntaxGrammar::forPath(QStringLiteral("a.js")));
        QVERIFY(!SyntaxGrammar::forPath(QStringLiteral("a.tsx")));
        // Without the inline query there is no Markdown grammar, though the block query is there.
        QVERIFY(!SyntaxGrammar::forPath(QStringLiteral("a.md")));
        // Without any file.
        QVERIFY(!SyntaxGrammar::forPath(QStringLiteral("a.py")));
        // The name follows from the path alone and is known even though the grammar could not be
        // created.
        QCOMPARE(SyntaxGrammar::languageName(QStringLiteral("a.js")), QStringLiteral("JavaScript"));
    }

    void folderWithoutHighlightsIsNeverAccepted() {
        QDir(root.path()).mkpath(QStringLiteral("jsx-only"));
        QVERIFY(QFile::copy(installed + QStringLiteral("/javascript/highlights-jsx.scm"),
                            root.filePath(QStringLiteral("jsx-only/highlights-jsx.scm"))));
        // A folder counts as a query folder through its highlights.scm, so one holding just the
        // JSX file is not found.
        QCOMPARE(SyntaxGrammar::queryFolder(QStringLiteral("jsx-only")), std::nullopt);
        const std::optional<SyntaxGrammar> go = SyntaxGrammar::forPath(QStringLiteral("a.go"));
        // Naming the existing file explicitly does not help: load() fails because the folder
        // itself is not accepted.
        QVERIFY(!SyntaxGrammar::load(go->language, QStringLiteral("Go"),
                                     {{{QStringLiteral("jsx-only"), QStringLiteral("highlights-jsx.scm")}}}));
        QCOMPARE(SyntaxGrammar::queryFolder(QStringLiteral("go")), root.filePath(QStringLiteral("go")));
    }

    // The paths differ from those asked for earlier but lead to the same grammars, so the failure
    // is kept per grammar and not per path. Run without missingFilesRemoveOnlyTheirGrammars(),
    // these requests would be the first ones and would succeed.
    void failuresAreNotRetried() {
        QVERIFY(copy(QStringLiteral("javascript/highlights-jsx.scm")));
        QVERIFY(copy(QStringLiteral("markdown-inline/highlights.scm")));
        QVERIFY(copy(QStringLiteral("python/highlights.scm")));
        QVERIFY(!SyntaxGrammar::forPath(QStringLiteral("b.jsx")));
        QVERIFY(!SyntaxGrammar::forPath(QStringLiteral("b.markdown")));
        QVERIFY(!SyntaxGrammar::forPath(QStringLiteral("b.pyi")));
        // Whereas a grammar first requested once its files are there is created.
        QVERIFY(copy(QStringLiteral("json/highlights.scm")));
        QVERIFY(SyntaxGrammar::forPath(QStringLiteral("c.json")));
    }
};

CORVASK_TEST_MAIN(MissingQueriesTest)
#include "test_missing_queries.moc"
