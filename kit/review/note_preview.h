#pragma once

#include <QString>

namespace corvask {

// What the window shows of a note's body: the whole of a body of ordinary length; of a longer one its
// start, cut where a line or a word ends and followed by "…". Every view and accessible name reads a
// note through it, so a note of megabytes costs the window no more than one of a page.
namespace NotePreview {

constexpr qsizetype characterLimit = 2000;
constexpr qsizetype lineLimit = 40;

// Whether the body is longer than a preview shows.
bool isCut(const QString& body);
// The body, or its cut start.
QString text(const QString& body);
// How many lines text(body) has, counted without making it.
qsizetype lineCount(const QString& body);

} // namespace NotePreview

} // namespace corvask
