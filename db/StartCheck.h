#pragma once

#include <QSqlDatabase>
#include <QString>

// How much of a library file is checked before the program works on it. A whole check reads every
// page, which on a large file would make the start as slow as the file is big; there the start
// checks the schema and the categories it shows first, and the rest is checked in the background.
namespace StartCheck {

// Below this size the whole check costs a few milliseconds and is done at start.
inline constexpr qint64 kWholeAtStartBytes = qint64(64) * 1024 * 1024;

bool wholeAtStart(qint64 fileBytes);
// The check before the window shows: the whole file when it is small, otherwise the schema and the
// category table with their pages. True when it found nothing wrong.
bool atStart(const QSqlDatabase &db, qint64 fileBytes);

} // namespace StartCheck
