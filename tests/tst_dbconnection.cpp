/*
 * Checks how DbConnection opens and closes library files: which it refuses, which it accepts, and
 * that neither leaves a trace in the folder. Each refused case spoils a fresh TestLibrary or
 * points the path elsewhere, takes a snapshot of the folder and the registered connections, and
 * compares both after the failed ConnectAccess(). Accepted libraries are read and written through
 * a RecordSet and then read again by TestLibrary once the connection is closed. The last two tests
 * cover closing without opening and the rollback of an SqlTransaction that goes out of scope.
 */
#include "support/LibraryWarnings.h"
#include "support/TestLibrary.h"
#include "support/TestPlatform.h"

#include "db/DbConnection.h"
#include "db/RecordSet.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every file below a folder with its bytes, to show that nothing was created, changed or left.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // Hidden and system files are included, so a side file is found whatever attributes it has.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Relative paths serve as keys, so a renamed file shows as one entry lost and one gained.
        // A file that cannot be read gets a marker and still counts as present.
        contents.insert(QDir(folder).relativeFilePath(file.fileName()),
                        file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return contents;
}

// Creates the file or replaces its content. True only when every byte was accepted, which for an
// empty array means that 0 of 0 were written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Enough snippets to spread the table and its indexes over many pages.
void fillManyPages(TestLibrary &library)
{
    // One transaction around all inserts, so SQLite commits once and not 400 times.
    QVERIFY(library.exec(u"BEGIN"_s));
    // 400 texts of 600 one-byte letters make 240000 bytes, more than the 50 pages of 4096 bytes
    // (204800) that the truncation case requires.
    for (int i = 0; i < 400; ++i)
        library.addSnippet(u"片段 %1"_s.arg(i), u"分类"_s, QString(600, QChar(u'a' + i % 26)));
    QVERIFY(library.exec(u"COMMIT"_s));
}

// Asks on the program's own connection, since a setting such as synchronous belongs to the
// connection and not to the file. A failed query gives an invalid value, which matches none of the
// expected ones.
QVariant pragma(const DbConnection &connection, const QString &sql)
{
    QSqlQuery query(connection.database());
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

} // namespace

class TestDbConnection : public QObject
{
    Q_OBJECT

public:
    // Each value becomes a data row through QMetaEnum. One without a case in the test's switch
    // would leave the path on an intact library, which opens, so the row would fail.
    enum class Refused {
        Missing,
        ZeroBytes,
        NotSqlite,
        Truncated,
        InnerPageDamaged,
        Locked,
        NoSnippetTable,
        NoCategoryTable,
        NoSnippetColumn,
        NoCategoryColumn,
        Password,
        HashInPath,
        QuestionMarkInPath,
    };
    Q_ENUM(Refused)

    enum class Accepted { OwnSchema, ForeignTypesInWalMode, OddPath };
    Q_ENUM(Accepted)

private slots:
    void refusesAndLeavesFileAsItWas_data();
    void refusesAndLeavesFileAsItWas();
    void acceptsAnyLibraryAndLeavesNoSideFiles_data();
    void acceptsAnyLibraryAndLeavesNoSideFiles();
    void closeWithoutOpenIsHarmless();
    void transactionRollsBackUnlessCommitted();
};

void TestDbConnection::refusesAndLeavesFileAsItWas_data()
{
    QTest::addColumn<Refused>("refused");
    const QMetaEnum cases = QMetaEnum::fromType<Refused>();
    for (int i = 0; i < cases.keyCount(); ++i)
        QTest::newRow(cases.key(i)) << Refused(cases.value(i));
}

void TestDbConnection::refusesAndLeavesFileAsItWas()
{
    QFETCH(Refused, refused);
    TestLibrary library;
    QVERIFY(library.isValid());
    // Starts as the path of a good library. Each case below either damages that file, moves it, or
    // chooses another path or password.
    QString path = library.path();
    QString password;

    switch (refused) {
    // SQLite by default creates a file that is not there; the folder comparison shows that none
    // appears.
    case Refused::Missing: path = library.folder() + u"/不存在.Mdb"_s; break;
    case Refused::ZeroBytes:
        // SQLite takes a file of zero bytes for a valid, empty database, so this one has to be
        // refused for its lack of tables.
        path = library.folder() + u"/empty.Mdb"_s;
        QVERIFY(writeFile(path, {}));
        break;
    case Refused::NotSqlite:
        path = library.folder() + u"/notes.Mdb"_s;
        // 33 bytes repeated 200 times make 6600, more than one 4096-byte page, so the file is not
        // refused merely for being short.
        QVERIFY(writeFile(path, QByteArray("Just some notes, not a database.\n").repeated(200)));
        break;
    case Refused::Truncated: {
        fillManyPages(library);
        library.close();
        QFile file(path);
        // Makes sure there is something to lose: half of more than 50 pages still leaves the
        // header and the first pages in place, so the start of the file looks sound.
        QVERIFY(file.size() > 50 * 4096);
        QVERIFY(file.resize(file.size() / 2));
        break;
    }
    case Refused::InnerPageDamaged: {
        fillManyPages(library);
        library.close();
        QByteArray bytes = library.bytes();
        const qsizetype pageSize = 4096;
        // Counts from zero, so a file of 60 pages gives page 30, the bytes from 122880 up to
        // 126976. The replacement is just as long, which keeps the file's size unchanged.
        const qsizetype page = bytes.size() / pageSize / 2;
        bytes.replace(page * pageSize, pageSize, QByteArray(pageSize, '\x5a'));
        QVERIFY(writeFile(path, bytes));
        // The schema still reads, so only a check of the whole file can find the damage.
        QVERIFY(library.reopen());
        QCOMPARE(library.value(u"SELECT count(*) FROM sqlite_schema WHERE type = 'table'"_s).toInt(), 3);
        break;
    }
    // The library's own connection holds the lock throughout the attempt, until the rollback at
    // the end of the test.
    case Refused::Locked: QVERIFY(library.exec(u"BEGIN EXCLUSIVE"_s)); break;
    case Refused::NoSnippetTable: QVERIFY(library.exec(u"DROP TABLE 源码数据库"_s)); break;
    case Refused::NoCategoryTable: QVERIFY(library.exec(u"DROP TABLE 分类名称"_s)); break;
    case Refused::NoSnippetColumn: QVERIFY(library.exec(u"ALTER TABLE 源码数据库 DROP COLUMN 引用常量"_s)); break;
    case Refused::NoCategoryColumn:
        QVERIFY(library.exec(u"ALTER TABLE 分类名称 RENAME COLUMN 名称分类 TO 名称"_s));
        break;
    // The library is intact and has no password. Being given one is the only reason to refuse it.
    case Refused::Password: password = u"secret"_s; break;
    case Refused::HashInPath:
        // Read as a URI without escaping, this names the library "db" itself. Closed first: Windows
        // renames no file that is open.
        library.close();
        QVERIFY(QFile::rename(path, library.folder() + u"/db"_s));
        path = library.folder() + u"/db#x.Mdb"_s;
        break;
    case Refused::QuestionMarkInPath:
        library.close();
        QVERIFY(QFile::rename(path, library.folder() + u"/db"_s));
        // Taken as a URI, everything from the question mark on is a parameter and the name is
        // again "db", which exists. Taken literally, no such file exists and the opening has to
        // fail.
        path = library.folder() + u"/db?mode=rw"_s;
        break;
    }

    // Taken after the case is set up, so that only what ConnectAccess() does can make a
    // difference.
    const QMap<QString, QByteArray> before = folderContents(library.folder());
    const QStringList connectionsBefore = QSqlDatabase::connectionNames();
    const LibraryWarnings warnings;
    DbConnection connection;
    QVERIFY(!connection.ConnectAccess(path, password));
    // The user only learns that the library could not be opened; the log says why, beside the line
    // that names the library refused.
    const QStringList logged = warnings.messages();
    QVERIFY2(std::any_of(logged.cbegin(), logged.cend(),
                         [](const QString &line) { return !line.startsWith(u"refused the library"_s); }),
             qPrintable(logged.join(u'\n')));
    QVERIFY(!connection.isOpen());
    QVERIFY(!connection.database().isValid());
    // Qt keeps connection names in one list for the whole process, so a failed attempt that did
    // not remove its own would show here.
    QCOMPARE(QSqlDatabase::connectionNames(), connectionsBefore);
    QCOMPARE(folderContents(library.folder()), before);
    // Gives up the exclusive lock only after the comparison, so it was held during the whole
    // attempt.
    if (refused == Refused::Locked)
        QVERIFY(library.exec(u"ROLLBACK"_s));
}

void TestDbConnection::acceptsAnyLibraryAndLeavesNoSideFiles_data()
{
    QTest::addColumn<Accepted>("accepted");
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("own schema") << Accepted::OwnSchema << u"db.Mdb"_s;
    QTest::newRow("foreign types, WAL") << Accepted::ForeignTypesInWalMode << u"db.Mdb"_s;
    // The %20 must stay three characters and not be decoded into a blank, and each # must stay
    // part of the name. Folder and file name both carry such characters.
    QTest::newRow("odd path") << Accepted::OddPath << u"我的 库 #1/源码 %20 x=1 #2.Mdb"_s;
    QTest::newRow("question mark in path") << Accepted::OddPath << u"我的 库 ?x=1/源码 ?x=2.Mdb"_s;
}

void TestDbConnection::acceptsAnyLibraryAndLeavesNoSideFiles()
{
    QFETCH(Accepted, accepted);
    QFETCH(QString, relativePath);
    // Skips only the rows whose path has a question mark, on platforms that do not allow one in
    // names.
    if (const auto reason = TestPlatform::missing(TestPlatform::Feature::QuestionMarkInNames);
        reason && relativePath.contains(u'?'))
        QSKIP(qPrintable(*reason));
    TestLibrary library(relativePath);
    QVERIFY(library.isValid());
    if (accepted == Accepted::ForeignTypesInWalMode) {
        // As another SQLite tool might make it: other types, other order, lower-case id, extra
        // columns, no AUTOINCREMENT, and a journal the program does not keep.
        QVERIFY(library.exec(u"DROP TABLE 源码数据库"_s));
        QVERIFY(library.exec(u"DROP TABLE 分类名称"_s));
        QVERIFY(library.exec(u"CREATE TABLE 分类名称(名称分类 VARCHAR(50), id INTEGER PRIMARY KEY, 颜色)"_s));
        QVERIFY(library.exec(u"CREATE TABLE 源码数据库(id INTEGER PRIMARY KEY, 源码名称 VARCHAR(255), "
                             u"源码分类 NVARCHAR(50), 代码区域 MEMO, 引用Api MEMO, 引用数据, "
                             u"引用常量 LONGTEXT, 源码备注 CLOB)"_s));
        QCOMPARE(library.value(u"PRAGMA journal_mode=WAL"_s).toString(), u"wal"_s);
    }
    // No category is added here, so the one read at the end can only have come through the
    // program's connection.
    const int id = library.addSnippet(u"读取文件"_s, u"文件操作"_s, u"line 1\nline 2"_s);
    library.close();
    const QString fileName = QFileInfo(library.path()).fileName();

    {
        DbConnection connection;
        QVERIFY(connection.ConnectAccess(library.path(), QString()));
        QVERIFY(connection.isOpen());
        // The journal the file keeps; a rollback journal for the program's own files.
        QCOMPARE(pragma(connection, u"PRAGMA journal_mode"_s).toString(),
                 accepted == Accepted::ForeignTypesInWalMode ? u"wal"_s : u"delete"_s);
        // EXTRA: the folder is synced once the journal is gone, so a commit survives a power cut.
        QCOMPARE(pragma(connection, u"PRAGMA synchronous"_s).toInt(), 3);

        RecordSet records;
        records.SetConnection(connection);
        // Looks the snippet up by a bound ID, which has to work although the foreign schema spells
        // the column in lower case. The line break in the code must come back unchanged.
        records.Open(Statements::selectSnippetById(), RecordSet::Kind::Statement, {{Statements::kIdParam, id}});
        QCOMPARE(records.ReadInt(Statements::kId), id);
        QCOMPARE(records.ReadText(Statements::kCode), u"line 1\nline 2"_s);
        records.Open(Statements::kCategoryTable, RecordSet::Kind::Table);
        records.AddNew();
        QVERIFY(records.WriteText(Statements::kCategoryName, u"文件操作"_s));
        QVERIFY(records.Update());
        // The record set is closed first, because a statement still in use could keep SQLite from
        // closing the database and removing its side files.
        records.Close();
        connection.Close();
        QVERIFY(!connection.isOpen());
        // Listed while the connection object still exists, so Close() by itself has to clear the
        // side files, without help from the destructor.
        QCOMPARE(QDir(QFileInfo(library.path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{fileName});
    }

    QVERIFY(library.reopen());
    QCOMPARE(library.value(u"SELECT 名称分类 FROM 分类名称"_s).toString(), u"文件操作"_s);
}

void TestDbConnection::closeWithoutOpenIsHarmless()
{
    const QStringList connectionsBefore = QSqlDatabase::connectionNames();
    DbConnection connection;
    // Neither call has anything to close: the first comes before any opening, the second after a
    // close.
    connection.Close();
    connection.Close();
    QVERIFY(!connection.isOpen());
    QCOMPARE(QSqlDatabase::connectionNames(), connectionsBefore);
}

void TestDbConnection::transactionRollsBackUnlessCommitted()
{
    TestLibrary library;
    QVERIFY(library.isValid());
    DbConnection connection;
    QVERIFY(connection.ConnectAccess(library.path(), QString()));
    RecordSet records;
    records.SetConnection(connection);
    // The rollback comes first, so the second turn also shows that the same connection and record
    // set can be used again afterwards.
    for (const bool commit : {false, true}) {
        // Lives for one turn of the loop. In the first turn it is destroyed without a commit, and
        // that is what undoes the insert although Update() reported success.
        SqlTransaction transaction(connection.database());
        QVERIFY(transaction.isActive());
        records.Open(Statements::kCategoryTable, RecordSet::Kind::Table);
        records.AddNew();
        QVERIFY(records.WriteText(Statements::kCategoryName, commit ? u"kept"_s : u"dropped"_s));
        QVERIFY(records.Update());
        if (commit)
            QVERIFY(transaction.commit());
    }
    // Read through the library's own connection, which sees only what was committed.
    QCOMPARE(library.rows(u"SELECT 名称分类 FROM 分类名称"_s), QList<QVariantList>{{u"kept"_s}});
}

// Needs an application object but no windows, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_dbconnection.moc"
