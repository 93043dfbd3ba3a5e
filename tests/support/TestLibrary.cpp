/*
 * Makes a library, as a file or as a database on the shared server, and opens a direct connection
 * to it under a name kept for the object's lifetime. The constructor settles m_location first,
 * because reopen(), run() and the failure messages go by it. Statements from the helpers all pass
 * through run(), which finds the connection by that name; exec(), tryExec(), rows(), value() and
 * insert() differ in what they report and return. They need the connection open, so nothing can be
 * run between close() and reopen().
 */
#include "support/TestLibrary.h"

#include "db/SnippetFields.h"
#include "support/PgCluster.h"

#include "db/ConnectionName.h"
#include "db/DbConnection.h"
#include "db/Schema.h"
#include "db/Statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

void fail(const QString &what)
{
    // qFail() marks the running test as failed but does not leave the caller, so callers still
    // have to return. The place it reports is this line, so the text itself must tell what went
    // wrong.
    QTest::qFail(qPrintable(what), __FILE__, __LINE__);
}

// The process's one server, started at its first library and stopped as the process ends.
PgCluster *sharedCluster(QString *error)
{
    static PgCluster cluster;
    // Static, so the start is tried once per process; after a failure, later calls get the same
    // error without another try.
    static const bool started = cluster.start();
    if (!started)
        *error = cluster.errorString();
    return started ? &cluster : nullptr;
}

} // namespace

bool TestLibrary::onServer()
{
    return qEnvironmentVariableIntValue(kServerVariable) == 1;
}

bool TestLibrary::makeOnServer(QString *error)
{
    static int made = 0;
    PgCluster *cluster = sharedCluster(error);
    if (!cluster)
        return false;
    // The counter gives each library in the process its own database: library_1, library_2 and so
    // on.
    m_database = u"library_%1"_s.arg(++made);
    // The numbers begin again at 1 in each process, so a database of that name may already exist.
    // FORCE ends sessions still connected to it, which would otherwise block the drop, and the
    // statement runs from the database postgres because a session cannot drop its own.
    if (!cluster->execute(u"postgres"_s, {u"DROP DATABASE IF EXISTS "_s + m_database + u" WITH (FORCE)"_s}) ||
        !cluster->createDatabase(m_database)) {
        *error = cluster->errorString();
        return false;
    }
    m_argument = cluster->uri(m_database);
    m_location = LibraryLocation::fromText(m_argument, {});
    return Schema::createServerLibrary(m_location.server(), error);
}

TestLibrary::TestLibrary(const QString &relativePath)
{
    m_connectionName = uniqueConnectionName(u"test-library"_s);
    QString error;
    if (onServer()) {
        if (!makeOnServer(&error)) {
            fail(u"cannot make the library on the server: %1"_s.arg(error));
            return;
        }
        reopen();
        return;
    }
    m_path = m_folder.filePath(relativePath);
    m_argument = m_path;
    m_location = LibraryLocation::file(m_path);
    // The parent folders come first because SQLite creates a missing file but not a missing
    // folder.
    if (!m_folder.isValid() || !QDir().mkpath(QFileInfo(m_path).absolutePath()) ||
        !Schema::createLibrary(m_path, &error)) {
        fail(u"cannot make the library %1: %2"_s.arg(m_path, error));
        return;
    }
    reopen();
}

TestLibrary::~TestLibrary()
{
    // The destructor body runs before the members are destroyed, so the connection lets go of the
    // file before m_folder deletes the folder.
    close();
}

bool TestLibrary::isValid() const
{
    return m_open;
}

QString TestLibrary::path() const
{
    return m_path;
}

QString TestLibrary::folder() const
{
    return m_folder.path();
}

QString TestLibrary::argument() const
{
    return m_argument;
}

LibraryLocation TestLibrary::location() const
{
    return m_location;
}

int TestLibrary::addCategory(const QString &name)
{
    return insert(Statements::kCategoryTable, {Statements::kCategoryName}, {name});
}

int TestLibrary::addSnippet(const QString &name, const QString &category, const QString &code,
                            const QString &dllDeclarations, const QString &dataTypes, const QString &constants,
                            const QString &notes)
{
    return addSnippet(Snippet{0, name, category, code, dllDeclarations, dataTypes, constants, notes});
}

int TestLibrary::addSnippet(const Snippet &snippet)
{
    // Both lists are filled in one pass, so a column and its value share an index, which insert()
    // relies on.
    QStringList columns;
    QStringList values;
    for (const SnippetField &field : snippetFields()) {
        columns.append(field.column);
        values.append(snippet.*field.member);
    }
    return insert(Statements::kSnippetTable, columns, values);
}

int TestLibrary::insert(const QString &table, const QStringList &columns, const QStringList &values)
{
    Bindings bindings;
    // Qt binds a null QString as SQL NULL, hence the swap for a text that is not null.
    for (qsizetype i = 0; i < values.size(); ++i)
        bindings.append({Statements::valueParam(i), values.at(i).isNull() ? u""_s : values.at(i)});
    bool ok = false;
    const Dialect dialect = onServer() ? Dialect::Postgres : Dialect::Sqlite;
    QSqlQuery query = run(Statements::insertRow(table, columns, dialect), bindings, true, &ok);
    if (!ok)
        return -1;
    // On PostgreSQL the new ID is read from a row that the insert itself returns; on SQLite the
    // driver keeps it.
    if (dialect == Dialect::Postgres)
        return query.next() ? query.value(0).toInt() : -1;
    return query.lastInsertId().toInt();
}

QSqlQuery TestLibrary::run(const QString &sql, const Bindings &values, bool reportFailure, bool *ok)
{
    // With false, looking up the connection does not open it if it is closed.
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Forward-only must be set before the statement is prepared or run. Callers can then only step
    // on with next().
    query.setForwardOnly(true);
    // The server prepares no definitions (CREATE, ALTER, DROP): a statement without values is sent as it is.
    if (values.isEmpty() && m_location.kind() == LibraryLocation::Kind::Server) {
        *ok = query.exec(sql);
    } else {
        *ok = query.prepare(sql);
        // *ok carries a failed prepare past the binding, so exec() runs only on a prepared
        // statement.
        for (const auto &[placeholder, value] : values)
            query.bindValue(placeholder, value);
        *ok = *ok && query.exec();
    }
    if (!*ok && reportFailure)
        fail(u"%1: %2"_s.arg(sql, query.lastError().text()));
    return query;
}

bool TestLibrary::exec(const QString &sql, const Bindings &values)
{
    bool ok = false;
    run(sql, values, true, &ok);
    return ok;
}

bool TestLibrary::tryExec(const QString &sql, const Bindings &values)
{
    bool ok = false;
    run(sql, values, false, &ok);
    return ok;
}

QList<QVariantList> TestLibrary::rows(const QString &sql, const Bindings &values)
{
    bool ok = false;
    QSqlQuery query = run(sql, values, true, &ok);
    QList<QVariantList> result;
    // A failed query gives an empty list, just like one without rows; run() has already reported
    // the failure.
    while (ok && query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

QVariant TestLibrary::value(const QString &sql, const Bindings &values)
{
    const QList<QVariantList> all = rows(sql, values);
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}

void TestLibrary::close()
{
    // Makes a second close() do nothing, for instance the destructor's after a test closed the
    // library itself.
    if (!m_open)
        return;
    Schema::closeDirect(m_connectionName);
    m_open = false;
}

bool TestLibrary::reopen()
{
    // The same connection name is used again, so the old connection has to go first.
    close();
    if (m_location.kind() == LibraryLocation::Kind::Server) {
        QSqlDatabase db = DbConnection::addServerConnection(m_connectionName, m_location.server());
        m_open = db.open();
    } else {
        m_open = Schema::openDirect(m_path, m_connectionName).isOpen();
    }
    if (!m_open)
        fail(u"cannot open the library %1"_s.arg(m_location.description()));
    return m_open;
}

QByteArray TestLibrary::bytes() const
{
    // On a server m_path is empty, so the open fails and the result is empty, as for a file that
    // cannot be read.
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestLibrary::addBulkySnippets(int count, const QString &prefix)
{
    // n counts from 1 up to count: 3 gives prefix1, prefix2 and prefix3. Row 1 is there before the
    // condition is tested, so a count of 0 still adds one snippet. The 500 random bytes become
    // 1000 hex digits. The category is added only if the snippets went in.
    return exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
                u"INSERT INTO 源码数据库 (源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注) "
                u"SELECT :prefix || i, '类', hex(randomblob(500)), '', '', '', '' FROM n"_s,
                {{u":count"_s, count}, {u":prefix"_s, prefix}}) &&
           exec(u"INSERT INTO 分类名称 (名称分类) VALUES ('类')"_s);
}
