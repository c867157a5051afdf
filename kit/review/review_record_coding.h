#pragma once

#include "kit/review/review_record.h"

#include <QByteArray>

namespace corvask {

// The review record file's JSON: compact, keys sorted, "/" escaped, upper-case UUIDs, dates in whole
// seconds. Reading is all or nothing.
namespace ReviewRecordCoding {
QByteArray encode(const ReviewRecord& record);
// Throws PlainError naming the first problem: malformed JSON, a required member missing or null, a value
// of the wrong type, an integer out of range, a UUID, date or enum text that does not parse.
ReviewRecord decode(const QByteArray& data);
} // namespace ReviewRecordCoding

} // namespace corvask
