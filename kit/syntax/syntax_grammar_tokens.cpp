// Highlighting a whole text with a grammar into per-line tokens.
#include "kit/syntax/grapheme_clusters.h"
#include "kit/syntax/syntax_budget.h"
#include "kit/syntax/syntax_grammar.h"
#include "kit/syntax/syntax_language.h"
#include "kit/syntax/syntax_query.h"

#include <algorithm>
#include <cstring>
#include <tree_sitter/api.h>
#include <tuple>
#include <vector>

namespace corvask {

namespace {

using Kind = SyntaxToken::Kind;

struct ParserDelete {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
struct TreeDelete {
    void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
struct CursorDelete {
    void operator()(TSQueryCursor* cursor) const { ts_query_cursor_delete(cursor); }
};
using Parser = std::unique_ptr<TSParser, ParserDelete>;
using Tree = std::unique_ptr<TSTree, TreeDelete>;
using Cursor = std::unique_ptr<TSQueryCursor, CursorDelete>;

// A slot holds no kind (0) or a kind plus one.
constexpr quint8 emptySlot = 0;
quint8 slotValue(Kind kind) {
    return quint8(int(kind) + 1);
}

// Parses the whole text; null when the language cannot be set, the budget runs out or no tree comes back.
Tree parse(const TSLanguage* language, const QString& text, SyntaxBudget& budget,
           const std::vector<TSRange>& includedRanges = {}) {
    Parser parser(ts_parser_new());
    if (!parser || !ts_parser_set_language(parser.get(), language)) return nullptr;
    if (!includedRanges.empty() &&
        !ts_parser_set_included_ranges(parser.get(), includedRanges.data(), uint32_t(includedRanges.size())))
        return nullptr;
    return Tree(budget.parse(parser.get(), text));
}

// The start of each line: the text split after every line feed, so a carriage return stays at the end
// of its line, exactly as the rows of a tree count.
std::vector<qsizetype> lineStarts(const QString& text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        starts.push_back(i + 1);
    return starts;
}

QList<LineTokens> emptyLists(size_t lines) {
    return QList<LineTokens>(qsizetype(lines));
}

// Each line coloured by the keyword scanner alone, or plain without a table.
QList<LineTokens> scannedLines(const QString& text, const std::vector<qsizetype>& starts,
                               const SyntaxLanguage* language) {
    if (!language) return emptyLists(starts.size());
    QList<LineTokens> result;
    result.reserve(qsizetype(starts.size()));
    for (size_t i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
        result.append(language->tokens(QStringView(text).mid(starts[i], end - starts[i])));
    }
    return result;
}

// The ranges of the nodes that the embedded grammar parses again, sorted by start position; none when
// the budget ran out before all were found.
std::vector<TSRange> embeddedRanges(const SyntaxQuery& nodes, const TSTree* tree, SyntaxBudget& budget) {
    std::vector<TSRange> ranges;
    Cursor cursor(ts_query_cursor_new());
    budget.execute(cursor.get(), nodes.query(), tree);
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
        for (uint16_t i = 0; i < match.capture_count; ++i) {
            const TSNode node = match.captures[i].node;
            ranges.push_back({ts_node_start_point(node), ts_node_end_point(node), ts_node_start_byte(node),
                              ts_node_end_byte(node)});
        }
    }
    if (!budget.completed(cursor.get())) return {};
    std::stable_sort(ranges.begin(), ranges.end(), [](const TSRange& a, const TSRange& b) {
        return std::pair(a.start_point.row, a.start_point.column) <
               std::pair(b.start_point.row, b.start_point.column);
    });
    return ranges;
}

} // namespace

std::optional<Kind> SyntaxGrammar::captureKind(const QStringList& components) {
    if (components.isEmpty()) return std::nullopt;
    const QString& first = components[0];
    const QString second = components.size() > 1 ? components[1] : QString();
    if (first == u"comment") return Kind::comment;
    if (first == u"string") {
        const bool specialKey = components.size() > 2 && second == u"special" && components[2] == u"key";
        return specialKey ? Kind::property : Kind::string;
    }
    if (first == u"escape" || first == u"character") return Kind::string;
    if (first == u"number" || first == u"float" || first == u"boolean") return Kind::number;
    if (first == u"constant") return second == u"builtin" ? std::optional(Kind::number) : std::nullopt;
    if (first == u"keyword" || first == u"attribute") return Kind::keyword;
    if (first == u"variable") {
        if (second == u"builtin") return Kind::keyword;
        if (second == u"member") return Kind::property;
        return std::nullopt;
    }
    if (first == u"type" || first == u"constructor" || first == u"tag") return Kind::type;
    if (first == u"function" || first == u"method") return Kind::function;
    if (first == u"property") return Kind::property;
    return std::nullopt;
}

QList<LineTokens> SyntaxGrammar::tokens(const QString& text) const {
    const std::vector<qsizetype> starts = lineStarts(text);
    if (text.size() > maximumLength || !language || !highlights) return emptyLists(starts.size());
    SyntaxBudget budget(text.size());
    const Tree tree = parse(language, text, budget);
    if (!tree) return budget.spent() ? scannedLines(text, starts, fallback) : emptyLists(starts.size());

    std::vector<quint8> kinds(size_t(text.size()), emptySlot);
    if (!budget.admits(tree.get()) || !paint(*highlights, tree.get(), text, kinds, budget))
        return scannedLines(text, starts, fallback);
    if (embedded && embedded->nodes && embedded->highlights) {
        const std::vector<TSRange> ranges = embeddedRanges(*embedded->nodes, tree.get(), budget);
        const Tree inner = ranges.empty() ? nullptr : parse(embedded->language, text, budget, ranges);
        if (inner && budget.admits(inner.get())) {
            // Painted into a copy: a pass that runs out of budget halfway leaves the first pass's colours.
            std::vector<quint8> layered = kinds;
            if (paint(*embedded->highlights, inner.get(), text, layered, budget)) kinds = std::move(layered);
        }
    }

    QList<LineTokens> result;
    result.reserve(qsizetype(starts.size()));
    for (size_t i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
        result.append(
            lineTokens(QStringView(text).mid(starts[i], end - starts[i]), kinds.data() + starts[i]));
    }
    return result;
}

int SyntaxGrammar::captureSlotValue(const QString& name, const QHash<QString, Kind>& overrides) {
    if (name == u"none") return emptySlot;
    if (const auto found = overrides.constFind(name); found != overrides.constEnd()) return slotValue(*found);
    if (const std::optional<Kind> kind = captureKind(name.split(u'.'))) return slotValue(*kind);
    return leavesSlots;
}

// Later captures overwrite earlier ones: captures are taken by start, then by how specific their name
// is (its number of components), then by pattern, so nested and more specific captures win.
bool SyntaxGrammar::paint(const SyntaxQuery& query, const TSTree* tree, const QString& text,
                          std::vector<quint8>& kinds, SyntaxBudget& budget) const {
    std::vector<int> writes(size_t(query.captureCount()));
    std::vector<int> componentCounts(size_t(query.captureCount()));
    for (int i = 0; i < query.captureCount(); ++i) {
        writes[size_t(i)] = captureSlotValue(query.captureName(i), overrides);
        componentCounts[size_t(i)] = int(query.captureName(i).count(u'.') + 1);
    }

    struct Capture {
        uint32_t start;
        uint32_t end;
        int components;
        uint32_t pattern;
        quint8 value;
    };
    std::vector<Capture> captures;
    SyntaxQuery::Evaluation evaluation(query);
    Cursor cursor(ts_query_cursor_new());
    budget.execute(cursor.get(), query.query(), tree);
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
        if (!evaluation.holds(match, text)) continue;
        for (uint16_t i = 0; i < match.capture_count; ++i) {
            const TSQueryCapture& capture = match.captures[i];
            const int write = writes[capture.index];
            if (write == leavesSlots) continue; // changes nothing wherever it falls
            captures.push_back({ts_node_start_byte(capture.node) / 2, ts_node_end_byte(capture.node) / 2,
                                componentCounts[capture.index], match.pattern_index, quint8(write)});
        }
    }
    if (!budget.completed(cursor.get())) return false;
    std::stable_sort(captures.begin(), captures.end(), [](const Capture& a, const Capture& b) {
        return std::tie(a.start, a.components, a.pattern) < std::tie(b.start, b.components, b.pattern);
    });
    for (const Capture& capture : captures) {
        const size_t end = std::min(size_t(capture.end), kinds.size());
        if (capture.start < end)
            std::memset(kinds.data() + capture.start, capture.value, end - capture.start);
    }
    return true;
}

// A character takes the kind of its first code unit; neighbouring characters of one kind form one token.
LineTokens SyntaxGrammar::lineTokens(QStringView line, const quint8* kinds) {
    LineTokens tokens;
    const std::vector<int> starts = GraphemeClusters::boundaries(line);
    for (int i = 0; i + 1 < int(starts.size()); ++i) {
        const quint8 value = kinds[starts[size_t(i)]];
        if (value == emptySlot) continue;
        const Kind kind = Kind(value - 1);
        if (!tokens.isEmpty() && tokens.back().kind == kind && tokens.back().range.upperBound == i)
            tokens.back().range.upperBound = i + 1;
        else
            tokens.append(SyntaxToken{{i, i + 1}, kind});
    }
    return tokens;
}

} // namespace corvask
