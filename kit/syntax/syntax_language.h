#pragma once

#include "kit/syntax/syntax_token.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <unordered_set>

namespace corvask {

// A language table of the keyword scanner: a line-by-line highlighter that needs no grammar. The
// tables are created once, on first use, and shared read-only by every thread.
struct SyntaxLanguage {
    struct BlockComment {
        QString open;
        QString close;
    };

    struct KeywordHash {
        using is_transparent = void;
        size_t operator()(QStringView word) const { return qHash(word); }
    };
    struct KeywordEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    using Keywords = std::unordered_set<QString, KeywordHash, KeywordEqual>;

    QStringList lineComments;                 // tried in order; each runs to the end of the line
    std::optional<BlockComment> blockComment; // may span lines
    QString quotes;                           // each opens a string that the same character closes
    Keywords keywords;                        // compared exactly
    bool capitalizedTypes = false;            // Foo counts as a type

    static const SyntaxLanguage& cFamily();
    static const SyntaxLanguage& javaScript();
    static const SyntaxLanguage& jvm();
    static const SyntaxLanguage& shell();
    static const SyntaxLanguage& yaml();
    static const SyntaxLanguage& css();
    static const SyntaxLanguage& swift();
    static const SyntaxLanguage& go();
    static const SyntaxLanguage& python();
    static const SyntaxLanguage& ruby();
    static const SyntaxLanguage& rust();
    static const SyntaxLanguage& json();
    static const SyntaxLanguage& sql();

    // The table for a file by its name or lower-cased extension; null when there is none.
    static const SyntaxLanguage* forPath(QStringView path);

    // The tokens of one line (without its line break), scanned without knowledge of other lines.
    LineTokens tokens(QStringView line) const;
};

} // namespace corvask
