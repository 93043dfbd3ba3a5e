/*
 * Runs SQLite's quick_check over the whole database or, from the size limit up, over two tables in
 * turn, and reduces the rows to true or false.
 */
#include "db/StartCheck.h"

#include "db/LibraryLog.h"
#include "db/Statements.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace StartCheck {

namespace {

bool reportsOk(const QSqlDatabase &db, const QString &check)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(check)) {
        LibraryLog::failedQuery(query);
        return false;
    }
    // A sound check returns exactly one row, ok; no row, other text or a second row counts as
    // damage.
    if (!query.next() || query.value(0).toString() != u"ok"_s || query.next()) {
        qCWarning(lcLibrary).noquote() << "refused: the library is damaged:" << query.value(0).toString();
        return false;
    }
    return true;
}

} // namespace

bool wholeAtStart(qint64 fileBytes)
{
    // Exactly 67,108,864 bytes already gets the partial check.
    return fileBytes < kWholeAtStartBytes;
}

bool atStart(const QSqlDatabase &db, qint64 fileBytes)
{
    if (wholeAtStart(fileBytes))
        return reportsOk(db, Statements::kQuickCheck);
    return reportsOk(db, Statements::quickCheckOf(Statements::kSchemaTable)) &&
           reportsOk(db, Statements::quickCheckOf(Statements::kCategoryTable));
}

} // namespace StartCheck
