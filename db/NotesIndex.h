#pragma once

#include <QString>

class DbConnection;

// The index that lets a notes search read a small b-tree instead of every snippet's row. New
// libraries have it from the start; an existing one gets it from the companion tool, never from
// the program, which opens a file without changing it.
namespace NotesIndex {

// True when the library holds the index with its columns in the order the search needs.
bool isPresent(const DbConnection &connection);
// Adds the index to the open library unless it is there. False with a reason in *error, also
// when an index of that name exists with other columns; the file then is as it was.
bool add(DbConnection &connection, QString *error);

} // namespace NotesIndex
