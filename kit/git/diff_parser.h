#pragma once

#include "kit/git/file_diff.h"

#include <utility>

namespace corvask {

// Turns the text git prints for a diff into file diffs. Pure, never fails: what it cannot read it skips.
namespace DiffParser {

QList<FileDiff> parse(QStringView text);

// Appends the open hunk to the current file, then the current file to the result; both end up absent.
void finishFile(QList<FileDiff>& result, std::optional<FileDiff>& file, std::optional<DiffHunk>& hunk);

// The old and new path named by the text after "diff --git ".
std::pair<QString, QString> gitHeaderPaths(QStringView rest);

// A name in double quotes with git's escapes read; any other text unchanged.
QString unquoted(QStringView text);

// A hunk without lines, or absent when the "@@ " line cannot be read.
std::optional<DiffHunk> parseHunkHeader(QStringView line);

// "start,count" or "start" (count 1); absent without a readable start.
std::optional<std::pair<int, int>> parseRange(QStringView text);

// The text up to its first tab: git ends a name that contains a space with one.
QStringView cutAtTab(QStringView text);

} // namespace DiffParser

} // namespace corvask
