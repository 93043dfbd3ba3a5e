#pragma once

#include <QString>

// A new library file with the two empty tables, made the way `create` makes it, and taken away again
// by whoever made it when filling it failed: a half-filled library would only mislead.
namespace NewLibraryFile {

// False with the reason when anything stands at path, or a journal that belongs to an earlier file
// stands beside it (SQLite would play it into the new one).
bool create(const QString &path, QString *error);
// The file made by create() and any side file SQLite left beside it.
void removeMade(const QString &path);

} // namespace NewLibraryFile
