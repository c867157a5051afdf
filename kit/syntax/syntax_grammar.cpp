/*
 * Turns a path's extension into a highlighting grammar. The extension picks a row of a static
 * table, the row's name picks a tree-sitter language and its query files, and create joins those
 * files into one source and compiles it. forPath runs this once per row and hands out copies of
 * the stored outcome, so later calls read no files. Markdown goes through create twice, for its
 * blocks and for its inline text, and carries the second result inside the first.
 */
#include "kit/syntax/syntax_grammar.h"

#include "kit/syntax/path_extension.h"
#include "kit/syntax/syntax_language.h"
#include "kit/syntax/syntax_query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

extern "C" {
// C linkage keeps these names unmangled, so they link against parsers built as C.
const TSLanguage* tree_sitter_go(void);
const TSLanguage* tree_sitter_python(void);
const TSLanguage* tree_sitter_rust(void);
const TSLanguage* tree_sitter_json(void);
const TSLanguage* tree_sitter_bash(void);
const TSLanguage* tree_sitter_yaml(void);
const TSLanguage* tree_sitter_javascript(void);
const TSLanguage* tree_sitter_typescript(void);
const TSLanguage* tree_sitter_tsx(void);
const TSLanguage* tree_sitter_swift(void);
const TSLanguage* tree_sitter_markdown(void);
const TSLanguage* tree_sitter_markdown_inline(void);
}

namespace corvask {

namespace {

struct GrammarEntry {
    const char* name;
    // The array behind each list lives as long as the table because the table is initialized in
    // place at namespace scope; a list assigned later from a temporary would dangle.
    std::initializer_list<const char*> extensions;
    const SyntaxLanguage& (*fallback)(); // the keyword scanner's table, if it has one
};

// Extensions (lower case) of each grammar; every other extension has none.
const GrammarEntry grammarTable[] = {
    {"Go", {"go"}, SyntaxLanguage::go},
    {"Python", {"py", "pyi"}, SyntaxLanguage::python},
    {"Rust", {"rs"}, SyntaxLanguage::rust},
    {"JSON", {"json", "jsonc"}, SyntaxLanguage::json},
    {"Bash", {"sh", "bash", "zsh"}, SyntaxLanguage::shell},
    {"YAML", {"yaml", "yml"}, SyntaxLanguage::yaml},
    {"JavaScript", {"js", "mjs", "cjs", "jsx"}, SyntaxLanguage::javaScript},
    {"TypeScript", {"ts", "mts", "cts"}, SyntaxLanguage::javaScript},
    {"TSX", {"tsx"}, SyntaxLanguage::javaScript},
    {"Swift", {"swift"}, SyntaxLanguage::swift},
    {"Markdown", {"md", "markdown"}, nullptr},
};
constexpr int grammarCount = int(std::size(grammarTable));

int grammarIndex(QStringView path) {
    // Lower-casing first lets "src/App.TSX" match "tsx" and give index 8.
    const QString extension = pathExtension(path).toString().toLower();
    if (extension.isEmpty()) return -1;
    for (int i = 0; i < grammarCount; ++i)
        for (const char* candidate : grammarTable[i].extensions)
            if (extension == QLatin1String(candidate)) return i;
    return -1;
}

SyntaxGrammar::QueryFile queryFile(const char* folder, const char* file) {
    return {QString::fromLatin1(folder), QString::fromLatin1(file)};
}

// The JavaScript patterns come first, so the TypeScript ones, with higher pattern indexes, win ties.
std::optional<SyntaxGrammar> createGrammar(const QString& name) {
    const auto javaScript = queryFile("javascript", "highlights.scm");
    const auto jsx = queryFile("javascript", "highlights-jsx.scm");
    const auto typeScript = queryFile("typescript", "highlights.scm");
    // The names must match those in grammarTable exactly: a row without a branch here ends at
    // nullopt, and its slot stays empty.
    if (name == u"Go") return SyntaxGrammar::load(tree_sitter_go(), name);
    if (name == u"Python") return SyntaxGrammar::load(tree_sitter_python(), name);
    if (name == u"Rust") return SyntaxGrammar::load(tree_sitter_rust(), name);
    if (name == u"JSON") return SyntaxGrammar::load(tree_sitter_json(), name);
    if (name == u"Bash") return SyntaxGrammar::load(tree_sitter_bash(), name);
    if (name == u"YAML") return SyntaxGrammar::load(tree_sitter_yaml(), name);
    if (name == u"JavaScript")
        return SyntaxGrammar::load(tree_sitter_javascript(), name, {{javaScript, jsx}});
    if (name == u"TypeScript")
        return SyntaxGrammar::load(tree_sitter_typescript(), name, {{javaScript, typeScript}});
    if (name == u"TSX") return SyntaxGrammar::load(tree_sitter_tsx(), name, {{javaScript, jsx, typeScript}});
    if (name == u"Swift") return SyntaxGrammar::load(tree_sitter_swift(), name);
    if (name == u"Markdown") return SyntaxGrammar::markdown();
    return std::nullopt;
}

// Each grammar is created on its first request, by exactly one thread while the others wait, and kept
// (or kept absent) for the life of the process.
struct GrammarSlot {
    std::once_flag once;
    std::optional<SyntaxGrammar> grammar;
};

} // namespace

std::optional<QString> SyntaxGrammar::languageName(QStringView path) {
    const int index = grammarIndex(path);
    if (index < 0) return std::nullopt;
    return QString::fromLatin1(grammarTable[index].name);
}

std::optional<SyntaxGrammar> SyntaxGrammar::forPath(QStringView path) {
    // One slot per table row, at the same index, so "py" and "pyi" share a grammar.
    static GrammarSlot grammarSlots[grammarCount];
    const int index = grammarIndex(path);
    if (index < 0) return std::nullopt;
    GrammarSlot& slot = grammarSlots[index];
    // A nullopt from createGrammar is a normal return and marks the flag done, while an exception
    // would leave it open for the next caller. Changing the query root afterwards does not affect
    // a slot already filled.
    std::call_once(slot.once, [&slot, index] {
        const GrammarEntry& entry = grammarTable[index];
        slot.grammar = createGrammar(QString::fromLatin1(entry.name));
        // Only the address is kept, so the function must return a reference to an object that
        // outlives the slot.
        if (slot.grammar && entry.fallback) slot.grammar->fallback = &entry.fallback();
    });
    // Reading without a lock is sound because call_once orders the write before this point and
    // nothing changes the slot later.
    return slot.grammar;
}

QString SyntaxGrammar::queryRoot() {
    // Read again on each call, unlike the installed path below; a variable set to an empty value
    // counts as unset.
    const QString overridden = qEnvironmentVariable(queryRootVariable);
    if (!overridden.isEmpty()) return overridden;
    static const QString installed = [] {
        // The link must be resolved first, or the relative step would start from /proc/self. An
        // executable in /usr/bin gives /usr/share/corvask/queries.
        const QFileInfo executable(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
        return QDir::cleanPath(executable.absolutePath() + QStringLiteral("/../share/corvask/queries"));
    }();
    return installed;
}

// A folder counts only when it holds highlights.scm, whichever file the caller is about to read.
std::optional<QString> SyntaxGrammar::queryFolder(const QString& folderName) {
    const QString folder = QDir(queryRoot()).filePath(folderName);
    if (!QFileInfo::exists(folder + QStringLiteral("/highlights.scm"))) return std::nullopt;
    return folder;
}

std::optional<SyntaxGrammar> SyntaxGrammar::load(const TSLanguage* language, const QString& name,
                                                 const std::optional<QList<QueryFile>>& files) {
    return create(language, name, files, {});
}

// Captures that cannot change a colour (punctuation, plain variables, ...) are switched off in the
// compiled query, unless a predicate reads them: they would only cost time in every call.
std::optional<SyntaxGrammar> SyntaxGrammar::create(const TSLanguage* language, const QString& name,
                                                   const std::optional<QList<QueryFile>>& files,
                                                   const QHash<QString, SyntaxToken::Kind>& overrides) {
    const QList<QueryFile> list =
        files.value_or(QList<QueryFile>{{name.toLower(), QStringLiteral("highlights.scm")}});
    QByteArray source;
    for (const QueryFile& entry : list) {
        const std::optional<QString> folder = queryFolder(entry.folder);
        // One missing file gives up the whole grammar, so a query never runs with part of its
        // patterns.
        if (!folder) return std::nullopt;
        QFile file(QDir(*folder).filePath(entry.file));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        source += file.readAll();
        // readAll has no failure result of its own, so a read that broke off halfway shows only
        // here.
        if (file.error() != QFileDevice::NoError) return std::nullopt;
        // Without this line feed, a file ending in a comment would swallow the first line of the
        // next one.
        source += '\n';
    }
    std::shared_ptr<SyntaxQuery> highlights = SyntaxQuery::compile(language, source);
    if (!highlights) return std::nullopt;
    // paint maps names with the same function and overrides, so it would skip these captures
    // anyway. "variable" is switched off, "variable.member" stays as a property, and "none" stays
    // because it clears colours.
    for (int i = 0; i < highlights->captureCount(); ++i)
        if (captureSlotValue(highlights->captureName(i), overrides) == leavesSlots &&
            !highlights->isTestedByPredicate(i))
            highlights->disableCapture(i);
    SyntaxGrammar grammar;
    grammar.name = name;
    grammar.language = language;
    // The query becomes const here; disabling captures has to be finished before copies of the
    // grammar share it.
    grammar.highlights = std::move(highlights);
    grammar.overrides = overrides;
    return grammar;
}

std::optional<SyntaxGrammar> SyntaxGrammar::markdown() {
    // The inline colours are painted under the Markdown grammar, so both queries answer to its overrides.
    const QHash<QString, SyntaxToken::Kind> overrides = {
        {QStringLiteral("text.title"), SyntaxToken::Kind::keyword},
        {QStringLiteral("punctuation.special"), SyntaxToken::Kind::keyword},
        {QStringLiteral("text.literal"), SyntaxToken::Kind::string},
        {QStringLiteral("text.uri"), SyntaxToken::Kind::property},
        {QStringLiteral("text.reference"), SyntaxToken::Kind::function},
    };
    // With no file list, the lower-cased name leads to markdown/highlights.scm.
    std::optional<SyntaxGrammar> block =
        create(tree_sitter_markdown(), QStringLiteral("Markdown"), std::nullopt, overrides);
    if (!block) return std::nullopt;
    // The folder is spelled out because the lower-cased name would give "markdowninline".
    const std::optional<SyntaxGrammar> inlineGrammar =
        create(tree_sitter_markdown_inline(), QStringLiteral("MarkdownInline"),
               {{queryFile("markdown-inline", "highlights.scm")}}, overrides);
    if (!inlineGrammar) return std::nullopt;
    // Finds the block tree's inline nodes, whose ranges tokens() passes to the inline parser.
    std::shared_ptr<SyntaxQuery> nodes =
        SyntaxQuery::compile(tree_sitter_markdown(), QByteArrayLiteral("(inline) @inline"));
    if (!nodes) return std::nullopt;
    block->embedded = Embedded{inlineGrammar->language, inlineGrammar->highlights, std::move(nodes)};
    return block;
}

} // namespace corvask
