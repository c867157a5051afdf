#pragma once

#include "kit/git/file_diff.h"

namespace corvask {

// Readable failure output of QCOMPARE for diff records (found by argument-dependent lookup).
char* toString(const DiffLine& line);
char* toString(const DiffHunk& hunk);
char* toString(const FileDiff& diff);

namespace testing {

// Short builders of expected diff records.
DiffLine contextLine(const QString& text, int oldNumber, int newNumber);
DiffLine addedLine(const QString& text, int newNumber);
DiffLine removedLine(const QString& text, int oldNumber);
// The same line with "\ No newline at end of file" after it.
DiffLine withoutNewline(DiffLine line);
DiffHunk hunk(int oldStart, int oldCount, int newStart, int newCount, QList<DiffLine> lines,
              const QString& section = {});

// The record as text, one line for the file, one per hunk and one per line.
QString describe(const FileDiff& diff);

} // namespace testing

} // namespace corvask
