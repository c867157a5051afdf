#pragma once

#include "kit/syntax/syntax_token.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

struct TSLanguage;
struct TSTree;

namespace corvask {

class SyntaxBudget;
class SyntaxQuery;
struct SyntaxLanguage;

// A tree-sitter language paired with its compiled highlight query. Copies share the compiled queries,
// which are read-only, so one grammar serves every thread.
class SyntaxGrammar {
  public:
    // A second grammar parsed inside the parts of the text that `nodes` captures (Markdown's inline text).
    struct Embedded {
        const TSLanguage* language = nullptr;
        std::shared_ptr<const SyntaxQuery> highlights;
        std::shared_ptr<const SyntaxQuery> nodes;
    };

    // One query file: a folder under the query root and a file in it.
    struct QueryFile {
        QString folder;
        QString file;
    };

    // The largest text, in UTF-16 units, that is parsed.
    static constexpr qsizetype maximumLength = 1'000'000;
    // Names a folder that replaces the installed query root (for tests and for trying out queries).
    static constexpr const char* queryRootVariable = "CORVASK_SYNTAX_QUERIES";

    QString name;
    const TSLanguage* language = nullptr;
    std::shared_ptr<const SyntaxQuery> highlights;
    QHash<QString, SyntaxToken::Kind> overrides; // full capture names, consulted before the general mapping
    std::optional<Embedded> embedded;
    // The keyword scanner's table that colours a file whose highlighting would cost more than its
    // budget; without one such a file stays plain.
    const SyntaxLanguage* fallback = nullptr;

    // The grammar name for the path's extension; never reads a file.
    static std::optional<QString> languageName(QStringView path);
    // The grammar for the path, created once per name and process; absent when the path has no grammar or
    // its creation failed (which is not retried).
    static std::optional<SyntaxGrammar> forPath(QStringView path);
    // A grammar from the language and its query files concatenated in order; by default the one file
    // <lower-cased name>/highlights.scm.
    static std::optional<SyntaxGrammar> load(const TSLanguage* language, const QString& name,
                                             const std::optional<QList<QueryFile>>& files = std::nullopt);
    // The query folder of that name, when it holds a highlights.scm.
    static std::optional<QString> queryFolder(const QString& folderName);
    // The folder holding the query folders: the override, or share/corvask/queries beside the executable.
    static QString queryRoot();
    static std::optional<SyntaxGrammar> markdown();

    // One token list per line of the text, lines split at every line feed (a carriage return before
    // it stays at the end of its line). Never fails: every failure gives empty lists. A text that would
    // cost more than its budget is coloured by the fallback scanner instead; where only Markdown's
    // inline pass would, the first pass's colours stay.
    QList<LineTokens> tokens(const QString& text) const;
    static QList<LineTokens> tokens(const QString& text, const SyntaxGrammar& grammar) {
        return grammar.tokens(text);
    }

    // The kind that a capture name, split at ".", stands for; absent for names that colour nothing.
    static std::optional<SyntaxToken::Kind> captureKind(const QStringList& components);

  private:
    // Kinds while painting: one byte per UTF-16 unit of the text, 0 for none or a kind plus one.
    // A capture clears its characters (0), sets a kind, or leaves them as they are.
    static constexpr int leavesSlots = -1;
    static int captureSlotValue(const QString& name, const QHash<QString, SyntaxToken::Kind>& overrides);
    static std::optional<SyntaxGrammar> create(const TSLanguage* language, const QString& name,
                                               const std::optional<QList<QueryFile>>& files,
                                               const QHash<QString, SyntaxToken::Kind>& overrides);
    // False when the budget ran out before every match was seen.
    bool paint(const SyntaxQuery& query, const TSTree* tree, const QString& text, std::vector<quint8>& kinds,
               SyntaxBudget& budget) const;
    static LineTokens lineTokens(QStringView line, const quint8* kinds);
};

} // namespace corvask
