#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <tree_sitter/api.h>

namespace corvask {

// What highlighting one file may cost. On some shapes of text (long runs of emphasis markers, deep
// nesting, long runs of unclosed brackets) tree-sitter's cost grows with the square of a line's
// length, so each file gets an allowance that grows only with its length. It is counted in the work
// that tree-sitter shows (progress calls, the memory it takes for its stacks, the depth of the tree,
// runs of error nodes) and not in time, so a file is highlighted the same way on every machine;
// processor time is only the last guard. Once spent, it stays spent and the caller gives up.
class SyntaxBudget {
  public:
    // For a text of `length` UTF-16 units.
    explicit SyntaxBudget(qsizetype length);
    SyntaxBudget(const SyntaxBudget&) = delete;
    SyntaxBudget& operator=(const SyntaxBudget&) = delete;

    // Parses the whole UTF-16 text with the parser; null when the budget ran out or no tree came back.
    TSTree* parse(TSParser* parser, const QString& text);
    // Whether a query over the tree fits: the query cursor's cost grows with the depth of each node and
    // with the square of an error node's children, neither of which shows in its progress calls.
    bool admits(const TSTree* tree);
    // Starts the query over the tree's root node with the budget as the cursor's guard.
    void execute(TSQueryCursor* cursor, const TSQuery* query, const TSTree* tree);
    // Whether a cursor that has run out of matches went through them all: false when the budget ran out
    // or the cursor dropped matches.
    bool completed(const TSQueryCursor* cursor);

    bool spent() const { return exhausted; }

    // Makes tree-sitter count the memory it takes on each thread. Done once, before the first parser or
    // query is made.
    static void countAllocations();

  private:
    bool parseProgress(uint32_t byteOffset);
    bool queryProgress();
    bool pastDeadline();
    static bool onParseProgress(TSParseState* state);
    static bool onQueryProgress(TSQueryCursorState* state);

    const quint64 units;
    const TSQueryCursorOptions queryOptions; // the cursor keeps a pointer to it
    quint64 parseCalls = 0;
    quint64 queryCalls = 0;
    quint64 allocatedAtParseStart = 0;
    qint64 deadlineNs = 0;
    bool exhausted = false;
};

} // namespace corvask
