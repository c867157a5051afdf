#pragma once

#include <QString>
#include <exception>

// Why git names no working tree for a folder, read from its failure.
namespace corvask::FolderRefusal {

// git says only that the folder is outside every repository.
bool isOutsideGit(const std::exception& error);

// What git said, line for line without its "fatal: " marks: for a repository another user owns, the
// reason and the command that would trust it, as git gives them.
QString reason(const std::exception& error);

} // namespace corvask::FolderRefusal
