/*
 * Makes new notes, turns status and side into text and back, and hashes whole notes. Each raw name
 * is written and read through one table, so the two directions agree, while titles have a table of
 * their own and no way back.
 */
#include "kit/review/review_note.h"

#include "kit/enum_names.h"

#include <QHashFunctions>

namespace corvask {

namespace {
using Status = ReviewNote::Status;
using Side = ReviewNote::Side;

// The record's JSON stores these names, and reading it throws on a name that is not listed.
constexpr EnumName<Status> statusNames[] = {
    {Status::open, u"open"},
    {Status::requested, u"requested"},
    {Status::verifying, u"verifying"},
    {Status::resolved, u"resolved"},
};

constexpr EnumName<Status> statusTitles[] = {
    {Status::open, u"Open"},
    {Status::requested, u"Sent to agent"},
    {Status::verifying, u"Checking fix"},
    {Status::resolved, u"Resolved"},
};

constexpr EnumName<Side> sideNames[] = {
    {Side::old, u"old"},
    {Side::new_, u"new"},
};
} // namespace

ReviewNote ReviewNote::make(QString worktree, QString path, Side side, qint64 line, QString lineText,
                            QString excerpt, QString body) {
    // Taken once, so that both dates of a new note are equal.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The values follow the order of the fields, and several neighbours are QStrings, so a swapped
    // pair would still compile.
    return ReviewNote{
        QUuid::createUuid(), std::move(worktree), std::move(path), side, line, std::move(lineText),
        std::move(excerpt),  std::move(body),     Status::open,    now,  now};
}

QString ReviewNote::rawValue(Status status) {
    return EnumNames::name(statusNames, status);
}

std::optional<ReviewNote::Status> ReviewNote::statusFromRawValue(QStringView raw) {
    return EnumNames::value(statusNames, raw);
}

QString ReviewNote::title(Status status) {
    return EnumNames::name(statusTitles, status);
}

QString ReviewNote::rawValue(Side side) {
    return EnumNames::name(sideNames, side);
}

std::optional<ReviewNote::Side> ReviewNote::sideFromRawValue(QStringView raw) {
    return EnumNames::value(sideNames, raw);
}

// A new field joins the defaulted operator== by itself, but this hash only when it is listed here.
size_t qHash(const ReviewNote& note, size_t seed) {
    return qHashMulti(seed, note.id, note.worktree, note.path, int(note.side), note.line, note.lineText,
                      note.excerpt, note.body, int(note.status), note.createdAt, note.updatedAt);
}

} // namespace corvask
