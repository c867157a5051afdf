#include "kit/syntax/syntax_budget.h"

#include <QSysInfo>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace corvask {

namespace {

// Allowances per UTF-16 unit of the text, each with a floor for short texts. Ordinary source code
// stays far below them: about a tenth of a progress call, a few hundred bytes of parser memory, a
// depth sum of 3 to 30 and no long error runs per unit. The hostile shapes exceed one of them within
// the first few thousand units.

// Progress calls, each about 100 steps of the parser or the query cursor.
constexpr quint64 callFloor = 1024;
constexpr quint64 callsPerUnit = 1;
// Bytes of memory the parser takes, weighed against the position it has reached.
constexpr quint64 memoryFloor = 1 << 20;
constexpr quint64 memoryPerUnit = 512;
// The tree's shape: the sum of every node's depth, and the squared child counts of error nodes.
constexpr quint64 shapeFloor = 1 << 16;
constexpr quint64 depthPerUnit = 64;
constexpr quint64 errorRunPerUnit = 32;
// Matches in progress at once; a cursor that has to drop some gives up.
constexpr uint32_t matchLimit = 256;
// The last guard, in processor time of the thread (not wall time, so a busy machine does not count).
constexpr qint64 deadlineFloorNs = 5'000'000'000;
constexpr qint64 deadlinePerUnitNs = 20'000;

thread_local quint64 allocatedBytes = 0;

void* countingMalloc(size_t size) {
    allocatedBytes += size;
    void* result = std::malloc(size);
    if (size > 0 && !result) std::abort();
    return result;
}

void* countingCalloc(size_t count, size_t size) {
    allocatedBytes += count * size;
    void* result = std::calloc(count, size);
    if (count > 0 && size > 0 && !result) std::abort();
    return result;
}

void* countingRealloc(void* buffer, size_t size) {
    allocatedBytes += size;
    void* result = std::realloc(buffer, size);
    if (size > 0 && !result) std::abort();
    return result;
}

qint64 threadTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

constexpr TSInputEncoding utf16Encoding =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TSInputEncodingUTF16LE : TSInputEncodingUTF16BE;

const char* readText(void* payload, uint32_t byteIndex, TSPoint, uint32_t* bytesRead) {
    const QString& text = *static_cast<const QString*>(payload);
    const quint64 size = quint64(text.size()) * 2;
    if (byteIndex >= size) {
        *bytesRead = 0;
        return "";
    }
    *bytesRead = uint32_t(size - byteIndex);
    // Not utf16(): on a string that does not own its data (a literal) it reallocates to add a NUL, which
    // races when several threads parse the same text; the parser takes the length and needs none.
    return reinterpret_cast<const char*>(text.constData()) + byteIndex;
}

} // namespace

SyntaxBudget::SyntaxBudget(qsizetype length)
    : units(quint64(std::max<qsizetype>(length, 0))), queryOptions{this, onQueryProgress},
      deadlineNs(threadTimeNs() + deadlineFloorNs + qint64(units) * deadlinePerUnitNs) {
    countAllocations();
}

void SyntaxBudget::countAllocations() {
    static std::once_flag once;
    std::call_once(once,
                   [] { ts_set_allocator(countingMalloc, countingCalloc, countingRealloc, std::free); });
}

TSTree* SyntaxBudget::parse(TSParser* parser, const QString& text) {
    if (exhausted) return nullptr;
    allocatedAtParseStart = allocatedBytes;
    const TSInput input{const_cast<QString*>(&text), readText, utf16Encoding, nullptr};
    TSTree* tree = ts_parser_parse_with_options(parser, nullptr, input, {this, onParseProgress});
    if (exhausted && tree) {
        ts_tree_delete(tree);
        return nullptr;
    }
    return tree;
}

bool SyntaxBudget::onParseProgress(TSParseState* state) {
    return static_cast<SyntaxBudget*>(state->payload)->parseProgress(state->current_byte_offset);
}

bool SyntaxBudget::parseProgress(uint32_t byteOffset) {
    // Memory is weighed against the position reached, so a shape that costs more with every unit runs
    // out early instead of near the end.
    const quint64 memory = allocatedBytes - allocatedAtParseStart;
    if (++parseCalls > callFloor + callsPerUnit * units ||
        memory > memoryFloor + memoryPerUnit * (byteOffset / 2) || pastDeadline())
        exhausted = true;
    return exhausted;
}

bool SyntaxBudget::admits(const TSTree* tree) {
    if (exhausted) return false;
    const quint64 depthAllowance = shapeFloor + depthPerUnit * units;
    const quint64 errorAllowance = shapeFloor + errorRunPerUnit * units;
    quint64 depthSum = 0;
    quint64 errorRuns = 0;
    quint64 depth = 0;
    const TSNode root = ts_tree_root_node(tree);
    const bool hasErrors = ts_node_has_error(root);
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    for (bool more = true; more;) {
        depthSum += depth;
        if (hasErrors) {
            const TSNode node = ts_tree_cursor_current_node(&cursor);
            if (ts_node_is_error(node)) {
                const quint64 children = ts_node_child_count(node);
                errorRuns += children * children;
            }
        }
        if (depthSum > depthAllowance || errorRuns > errorAllowance) {
            exhausted = true;
            break;
        }
        if (ts_tree_cursor_goto_first_child(&cursor)) {
            ++depth;
            continue;
        }
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                more = false;
                break;
            }
            --depth;
        }
    }
    ts_tree_cursor_delete(&cursor);
    return !exhausted;
}

void SyntaxBudget::execute(TSQueryCursor* cursor, const TSQuery* query, const TSTree* tree) {
    ts_query_cursor_set_match_limit(cursor, matchLimit);
    ts_query_cursor_exec_with_options(cursor, query, ts_tree_root_node(tree), &queryOptions);
}

bool SyntaxBudget::onQueryProgress(TSQueryCursorState* state) {
    return static_cast<SyntaxBudget*>(state->payload)->queryProgress();
}

bool SyntaxBudget::queryProgress() {
    if (++queryCalls > callFloor + callsPerUnit * units || pastDeadline()) exhausted = true;
    return exhausted;
}

bool SyntaxBudget::completed(const TSQueryCursor* cursor) {
    if (ts_query_cursor_did_exceed_match_limit(cursor)) exhausted = true;
    return !exhausted;
}

// Asking for the time costs more than a progress step, so only every so many calls do.
bool SyntaxBudget::pastDeadline() {
    return (parseCalls + queryCalls) % 32 == 0 && threadTimeNs() > deadlineNs;
}

} // namespace corvask
