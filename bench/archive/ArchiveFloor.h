#pragma once

#include <QString>

// The same work as the tool's export, import and backup, done straight through SQLite's C API:
// the physical limit that the program's side is measured against.
namespace ArchiveFloor {

// Every row's texts written out, each column as its stored bytes; the number of snippets written.
qint64 exportRows(const QString &library, const QString &output);
// Every snippet of source inserted into the empty library target in one transaction.
qint64 insertRows(const QString &source, const QString &target);
// One backup step over all pages into a new file.
bool backup(const QString &source, const QString &destination);

} // namespace ArchiveFloor
