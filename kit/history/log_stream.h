#pragma once

#include "kit/history/commit.h"

#include <QByteArray>
#include <memory>
#include <utility>

namespace corvask {

class RecordReader;

// Reads a log's output piece by piece while git is still printing it, so a whole history is
// never held twice; the commits are those `Commit::parseLog` gives for the whole output.
class LogStream {
  public:
    LogStream();
    ~LogStream();

    void feed(QByteArrayView bytes);
    // The commits read whole so far and not taken yet, while the output goes on.
    QList<Commit> take() { return std::exchange(commits, {}); }
    // The commits, once the output has ended.
    QList<Commit> finish();

  private:
    std::unique_ptr<RecordReader> reader;
    QByteArray unfinished;    // the start of a record whose last field has not ended yet
    int unfinishedFields = 0; // fields ended in `unfinished`
    QList<Commit> commits;
};

} // namespace corvask
