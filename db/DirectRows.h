#pragma once

#include "db/RecordSet.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// A statement's rows read straight on the SQLite handle beneath the program's Qt connection, for
// the long listings: Qt's SQL layer costs more per row than SQLite itself (about a second for a
// million names). The values bound and the values read are exactly those of QSqlQuery on that
// connection: the same statement, texts bound as UTF-16, each column made the QVariant that Qt's
// SQLite driver makes of it.
namespace DirectRows {

// Runs statement on db with values bound as the record set binds them; onRow is handed each row's
// values, in the order of columns (names as the record set matches them), once the statement has
// passed that row, so that after the last one no read lock is held. False, with nothing run, when
// db is no SQLite connection or a value is not a text: the caller then reads through the record set.
// A failure is logged and ends the rows, as it does in the record set.
bool forEachRow(const QSqlDatabase &db, const QString &statement, const Bindings &values, const QStringList &columns,
                const std::function<void(const QVariantList &row)> &onRow);

// What tells whether the rows of the file behind db may have changed: another connection's commit
// (PRAGMA data_version), a change made on this connection (the rows it changed so far), or a change
// of the schema alters it. None when db is no SQLite connection or a pragma failed.
std::optional<QString> rowsVersion(const QSqlDatabase &db);

} // namespace DirectRows
