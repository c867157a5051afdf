#pragma once

#include "kit/process/environment.h"

#include <QString>
#include <QStringList>

namespace corvask {

// The `corvask` command for terminals: a symbolic link to this program's executable, which hands
// the folders it is given to the running instance. The link goes into ~/.local/bin when the login
// shell's PATH has that folder, else into /usr/local/bin, through pkexec when the user may not
// write there.
class CommandLineTool {
  public:
    struct Status {
        enum Kind { notInstalled, installed, occupied, linkedElsewhere };
        Kind kind = notInstalled;
        // For linkedElsewhere: the link's target, absolute against the link's folder and cleaned
        // (symbolic links inside it are not followed).
        QString path;

        bool operator==(const Status&) const = default;
    };

    // A failure of install or uninstall; `message` is the text shown to the user.
    struct Failure {
        QString message;
    };
    // The administrator route failed (not cancelled).
    struct AdministratorError : Failure {};

    CommandLineTool(const QString& script, const QString& link);

    // The running executable, linked where the login shell (of this environment) will find it.
    static CommandLineTool forThisProgram(const Environment& loginEnvironment);
    // ~/.local/bin/corvask when `path` (a PATH value) lists ~/.local/bin, else /usr/local/bin/corvask.
    static QString linkFor(const QString& path, const QString& home);

    QString script() const { return m_script; }
    QString link() const { return m_link; }
    QString linkFolder() const;

    // Reads the file system; never fails.
    Status status() const;

    // Makes the link (replacing a symbolic link already there). Throws Failure; asks pkexec only
    // when the user may not write the folder. A cancelled password prompt returns normally.
    void install() const;
    // Removes the link, but only while it is a link to this copy's executable. Throws Failure.
    void uninstall() const;

    // Runs `pkexec <arguments>` (no shell) and waits. Exit 126 (the user dismissed the prompt)
    // returns normally; any other failure throws AdministratorError with pkexec's error text.
    static void runAsAdministrator(const QStringList& arguments);

  private:
    QString m_script;
    QString m_link;
};

} // namespace corvask
