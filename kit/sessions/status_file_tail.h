#pragma once

#include <QByteArray>
#include <QString>

namespace corvask {

// The whole lines others append to a status file, taken look by look. Anyone may write in the folder:
// the file is opened without blocking and read only when it is a regular file (a FIFO or a link in its
// place gives nothing), each look reads a bounded amount (after a flood, only its last part), and a line
// too long to be a report is skipped.
class StatusFileTail {
  public:
    static constexpr qint64 mostPerLook = 64 * 1024;
    static constexpr qsizetype longestLine = 1024;

    // Empties the file in place, so a writer holding it open appends where it is read; whatever else
    // stands at the path is replaced by an empty file readable by the user alone.
    static void prepare(const QString& path);

    // The lines appended since the last look, each with its line feed; a line still being written waits.
    QByteArray next(const QString& path);
    void restart();

  private:
    qint64 offset = 0;
    bool skipping = false; // inside a line too long to keep: dropped up to its end
};

} // namespace corvask
