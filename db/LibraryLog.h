#pragma once

#include <QLoggingCategory>

class QSqlDatabase;
class QSqlQuery;
class QString;

// Where the library layer says why something failed: the user sees "严重错误！" or "失败", the
// terminal (stderr, on by default) shows the statement and SQLite's reason.
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

namespace LibraryLog {

// A statement that SQLite refused: its text and the engine's error.
void failedQuery(const QSqlQuery &query);
// A statement that could not even be prepared, or a failure of the connection itself (begin,
// commit, open), with what was attempted.
void failedOn(const QSqlDatabase &db, const QString &attempted);

} // namespace LibraryLog
