#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace corvask::bench {

// A folder holding a "login shell" that runs a script; while it lives, new sessions keep their files in
// it and run that shell.
class FeederShell {
  public:
    explicit FeederShell(const QByteArray& script);
    ~FeederShell();
    FeederShell(const FeederShell&) = delete;
    FeederShell& operator=(const FeederShell&) = delete;

    QString directory() const { return folder.path(); }
    QString program() const { return shell; }
    QString filePath(const QString& name) const { return folder.filePath(name); }

  private:
    const QByteArray savedData;
    const QByteArray savedShell;
    QTemporaryDir folder;
    QString shell;
};

} // namespace corvask::bench
