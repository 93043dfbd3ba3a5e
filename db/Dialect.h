#pragma once

#include <QSqlDatabase>

// The SQL engine a library lives on. The statements that differ between them (byte-exact
// comparison, the search's LIKE, the start of a write transaction, the tables' description) are
// chosen by it; everything else is the same text on both.
enum class Dialect { Sqlite, Postgres };

// The dialect of the driver behind db: PostgreSQL for QPSQL, otherwise SQLite.
Dialect dialectOf(const QSqlDatabase &db);
