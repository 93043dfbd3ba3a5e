#include "db/DirectRows.h"

#include "db/LibraryLog.h"
#include "db/SqliteStatement.h"
#include "db/Statements.h"
#include "db/StoredText.h"

#include <sqlite3.h>

#include <memory>

namespace {

struct FinalizeStatement {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// As Qt's SQLite driver makes a column's value: a blob as bytes, an integer as a 64-bit one, a
// real as a double, no value as a null text, a text from SQLite's UTF-16.
QVariant asQtReadsIt(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default:
        return QString(static_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                       sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar)));
    }
}

// The record set's binding: a text as it would be stored, bound as UTF-16 as QSqlQuery binds it,
// and a null text as no value, which is how Qt binds it.
bool bindText(sqlite3_stmt *statement, const QString &placeholder, const QString &value)
{
    const int index = sqlite3_bind_parameter_index(statement, placeholder.toUtf8().constData());
    const QString bound = StoredText::toBind(value);
    const int result = bound.isNull()
                           ? sqlite3_bind_null(statement, index)
                           : sqlite3_bind_text16(statement, index, bound.utf16(),
                                                 int(bound.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
    return result == SQLITE_OK;
}

std::optional<qint64> pragmaValue(sqlite3 *handle, const QString &pragma)
{
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare16_v2(handle, pragma.utf16(), -1, &prepared, nullptr) != SQLITE_OK) {
        qCWarning(lcLibrary).noquote() << "cannot prepare" << pragma << ":" << sqlite3_errmsg(handle);
        return std::nullopt;
    }
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(prepared);
    if (sqlite3_step(prepared) != SQLITE_ROW) {
        qCWarning(lcLibrary).noquote() << pragma << "failed:" << sqlite3_errmsg(handle);
        return std::nullopt;
    }
    return sqlite3_column_int64(prepared, 0);
}

} // namespace

std::optional<QString> DirectRows::rowsVersion(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandleOf(db);
    if (!handle)
        return std::nullopt;
    const std::optional<qint64> data = pragmaValue(handle, Statements::kDataVersion);
    const std::optional<qint64> schema = pragmaValue(handle, Statements::kSchemaVersion);
    if (!data || !schema)
        return std::nullopt;
    return QStringLiteral("%1/%2/%3").arg(*data).arg(sqlite3_total_changes64(handle)).arg(*schema);
}

bool DirectRows::forEachRow(const QSqlDatabase &db, const QString &statement, const Bindings &values,
                            const QStringList &columns, const std::function<void(const QVariantList &row)> &onRow)
{
    sqlite3 *handle = sqliteHandleOf(db);
    if (!handle)
        return false;
    for (const auto &[placeholder, value] : values) {
        if (value.typeId() != QMetaType::QString)
            return false;
    }
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare16_v2(handle, statement.utf16(), int(statement.size() * qsizetype(sizeof(QChar))), &prepared,
                             nullptr) != SQLITE_OK) {
        qCWarning(lcLibrary).noquote() << "cannot prepare" << statement << ":" << sqlite3_errmsg(handle);
        return true;
    }
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> rows(prepared);
    for (const auto &[placeholder, value] : values) {
        if (!bindText(prepared, placeholder, value.toString())) {
            qCWarning(lcLibrary).noquote()
                << "cannot bind" << placeholder << "of" << statement << ":" << sqlite3_errmsg(handle);
            return true;
        }
    }
    // The columns by name, without regard to ASCII letter case, as the record set finds them; one
    // the rows lack reads as no value.
    QList<int> indexes;
    for (const QString &column : columns) {
        int found = -1;
        for (int i = 0; i < sqlite3_column_count(prepared) && found < 0; ++i) {
            if (QString::fromUtf8(sqlite3_column_name(prepared, i)).compare(column, Qt::CaseInsensitive) == 0)
                found = i;
        }
        indexes.append(found);
    }
    const auto step = [&] {
        const int result = sqlite3_step(prepared);
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            qCWarning(lcLibrary).noquote() << "failed:" << statement << ":" << sqlite3_errmsg(handle);
        if (result != SQLITE_ROW)
            sqlite3_reset(prepared);
        return result == SQLITE_ROW;
    };
    QVariantList row;
    for (bool onRowNow = step(); onRowNow;) {
        row.clear();
        for (const int index : std::as_const(indexes))
            row.append(index < 0 ? QVariant() : asQtReadsIt(prepared, index));
        // Past the row before it is handed over: after the last one the statement is reset.
        onRowNow = step();
        onRow(row);
    }
    return true;
}
