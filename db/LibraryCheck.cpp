/*
 * Runs SQLite's quick check on the whole library when its file is small, else on the schema and
 * category tables alone.
 */
#include "db/LibraryCheck.h"

#include "db/Statements.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace LibraryCheck {

namespace {

bool reportsOk(const QSqlDatabase &db, const QString &check)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Passes only on a single row reading "ok"; a failed statement, no row or a second row fails.
    return query.exec(check) && query.next() && query.value(0).toString() == u"ok"_s && !query.next();
}

} // namespace

bool wholeAtStart(qint64 fileBytes)
{
    return fileBytes < kWholeAtStartBytes;
}

bool atStart(const QSqlDatabase &db, qint64 fileBytes)
{
    if (wholeAtStart(fileBytes))
        return reportsOk(db, Statements::kQuickCheck);
    return reportsOk(db, Statements::quickCheckOf(Statements::kSchemaTable)) &&
           reportsOk(db, Statements::quickCheckOf(Statements::kCategoryTable));
}

} // namespace LibraryCheck
