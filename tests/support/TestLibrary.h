#pragma once

#include "db/LibraryLocation.h"
#include "db/RecordSet.h"
#include "db/Snippet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// A library file of its own for one test, made with the program's schema in a fresh temporary
// folder and reached through a direct connection of its own (no checks, no record set), so a
// test can fill it, bend it into any shape with plain SQL and look at what the program left.
// Every helper reports its own failure to Qt Test, with the database's reason.
//
// With VANTREL_TEST_SERVER=1 in the environment the library is instead a fresh database on a
// PostgreSQL server that the test process starts for itself (one per process), so that the same
// behaviour tests run against the server. Without the server binaries every test then fails with
// the line that installs them.
class TestLibrary
{
public:
    static inline const char *const kServerVariable = "VANTREL_TEST_SERVER";
    static bool onServer();

    // The file is made at relativePath inside the folder; missing parent folders are made too.
    explicit TestLibrary(const QString &relativePath = QStringLiteral("db.Mdb"));
    ~TestLibrary();
    TestLibrary(const TestLibrary &) = delete;
    TestLibrary &operator=(const TestLibrary &) = delete;

    // True when the file was made and the direct connection is open.
    bool isValid() const;
    // The file; empty on a server.
    QString path() const;
    QString folder() const;
    // Where the program finds the library: the file, or the database on the server.
    LibraryLocation location() const;
    // What the companion tool takes for it: the file's path, or the server's connection URI.
    QString argument() const;

    // New rows, stored as the program stores them (a null text as the empty text);
    // the ID they were given, or -1.
    int addCategory(const QString &name);
    int addSnippet(const QString &name, const QString &category, const QString &code = {},
                   const QString &dllDeclarations = {}, const QString &dataTypes = {}, const QString &constants = {},
                   const QString &notes = {});
    // snippet.id is not used: the ID is the library's to give.
    int addSnippet(const Snippet &snippet);
    // count snippets of some 1 KB each, named prefix1, prefix2 ... in the category 类, and that
    // category, so that the file spans many pages. A file library only.
    bool addBulkySnippets(int count, const QString &prefix);

    // Any statement, for fixtures: a trigger, a CHECK table, a lock held by another connection.
    bool exec(const QString &sql, const Bindings &values = {});
    // The same for a statement that may be refused, e.g. by a lock: reports nothing.
    bool tryExec(const QString &sql, const Bindings &values = {});
    // Every row of a query, each as its column values in order.
    QList<QVariantList> rows(const QString &sql, const Bindings &values = {});
    // The first column of the first row; an invalid value when there is none.
    QVariant value(const QString &sql, const Bindings &values = {});

    // Lets go of the file, e.g. before changing its bytes or its journal mode; reopen() takes
    // it again.
    void close();
    bool reopen();

    // The file as it is on disk now.
    QByteArray bytes() const;

private:
    QSqlQuery run(const QString &sql, const Bindings &values, bool reportFailure, bool *ok);
    bool makeOnServer(QString *error);
    int insert(const QString &table, const QStringList &columns, const QStringList &values);

    QTemporaryDir m_folder;
    QString m_path;
    LibraryLocation m_location;
    QString m_argument;
    QString m_database;
    QString m_connectionName;
    bool m_open = false;
};
