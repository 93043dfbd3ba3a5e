// The library on a server of the test's own: the connection's checks, verified changes, rights,
// a lost connection, and the companion tool moving a library between a file and the server.

#include "support/LibraryWarnings.h"
#include "support/PgCluster.h"
#include "support/ToolRun.h"

#include "db/DbConnection.h"
#include "db/LibraryChanges.h"
#include "db/LibraryReads.h"
#include "db/LibraryLocation.h"
#include "db/RecordSet.h"
#include "db/Statements.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace S = Statements;

namespace {

// initTestCase creates this role once; location(kReader) then logs in as it for the test in which
// each change has to fail.
const QString kReader = u"reader"_s;

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// results proves something only after one of them is known to hold data.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Text { Ordinary, LeadingByteOrderMark, Quotes, Nul };

// stored is the expected result of both the category and the snippet change, and it also gives the
// expected row count of each table: 1 when true, 0 when false.
struct StoredCase {
    Text text;
    bool stored;
};

QString textOf(Text text)
{
    switch (text) {
    // The emoji lies outside the basic plane: two UTF-16 units in the QString, four bytes in
    // UTF-8. It shows that neither encoding step cuts it.
    case Text::Ordinary: return u"窗口置顶 😀 SetWindowPos"_s;
    case Text::LeadingByteOrderMark: return QChar(QChar::ByteOrderMark) + u"标记"_s;
    // The leading quote would end a string literal if the text were pasted into SQL, and $1, :x
    // and ::text look like placeholders or a cast. The text comes back unchanged only if it
    // travels as a bound or properly escaped value.
    case Text::Quotes: return u"'; DROP TABLE 源码数据库; -- \\ $1 :x::text"_s;
    // Three characters with U+0000 in the middle, which PostgreSQL's text type cannot hold.
    case Text::Nul: return u"前"_s + QChar(u'\0') + u"后"_s;
    }
    return {};
}

} // namespace

// Lets the test data table carry the struct through QVariant. The macro has to stand at global
// scope, outside the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(StoredCase)

class TestServerLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around each test function and around each data row, so all of
    // them start from empty tables.
    void init();
    void cleanup();

    void refusesWhatIsNoLibrary();
    void storesExactlyOrFails_data();
    void storesExactlyOrFails();
    void readOnlyRoleFailsEveryChange();
    void lostConnectionFailsThenReconnects();
    void failedIntrospectionIsLoggedAsTheFailure();
    void toolMovesALibraryToTheServerAndBack();
    void toolCarriesEveryServerTextExactly();
    void fileOnlyVerbsRefuseAServer();

private:
    LibraryLocation location(const QString &role = QString::fromLatin1(PgCluster::kSuperuser)) const;
    QSqlQuery query(const QString &sql);
    qint64 count(const QString &table);

    PgCluster m_cluster;
    // Declared before m_records and therefore destroyed after it, the same order cleanup follows.
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<RecordSet> m_records;
};

void TestServerLibrary::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.errorString()));
    // Once is enough, because roles belong to the whole cluster and outlive the tables. As init
    // makes the tables anew each time, the role's read right has to cover tables created after
    // this call.
    QVERIFY2(m_cluster.createReadOnlyRole(kReader), qPrintable(m_cluster.errorString()));
}

void TestServerLibrary::init()
{
    // A test that stops at a failed check after killing the server leaves it down. It is restarted
    // here only if it is not running, so one failure does not spread to the tests that follow.
    QVERIFY2(m_cluster.isRunning() || m_cluster.restart(), qPrintable(m_cluster.errorString()));
    // The tables must go first, since the tool's create fails when they are already there. IF
    // EXISTS covers the first run, when there are none.
    QVERIFY2(m_cluster.execute(QString::fromLatin1(PgCluster::kDatabase),
                               {u"DROP TABLE IF EXISTS \"源码数据库\", \"分类名称\""_s}),
             qPrintable(m_cluster.errorString()));
    // The tables come from the tool's own create, so the tests run on the layout that the tool
    // really makes.
    const ToolRun created = runTool({u"create"_s, m_cluster.uri()});
    QCOMPARE(created.exitCode, 0);
    m_connection = std::make_unique<DbConnection>();
    QVERIFY(m_connection->connect(location()));
    QCOMPARE(m_connection->dialect(), Dialect::Postgres);
    m_records = std::make_unique<RecordSet>();
    m_records->SetConnection(*m_connection);
}

void TestServerLibrary::cleanup()
{
    // The record set goes before the connection it works on. For a test that has already reset
    // both, these two lines do nothing.
    m_records.reset();
    m_connection.reset();
}

LibraryLocation TestServerLibrary::location(const QString &role) const
{
    return LibraryLocation::fromText(m_cluster.uri(QString::fromLatin1(PgCluster::kDatabase), role), {});
}

// Runs on the superuser connection of init, so it cannot be called once a test has reset
// m_connection.
QSqlQuery TestServerLibrary::query(const QString &sql)
{
    QSqlQuery result(m_connection->database());
    // On failure QVERIFY2 executes a bare return, which does not compile in a function that
    // returns a value, so it sits in a void lambda. The failure is recorded but the caller carries
    // on with a query without rows, which is why callers check next().
    [&] { QVERIFY2(result.exec(sql), qPrintable(sql)); }();
    return result;
}

// The table name goes into the SQL as it is. -1 stands for a failed query, so a failure cannot
// pass for an empty table where 0 is expected.
qint64 TestServerLibrary::count(const QString &table)
{
    QSqlQuery rows = query(u"SELECT count(*) FROM "_s + table);
    return rows.next() ? rows.value(0).toLongLong() : -1;
}

void TestServerLibrary::refusesWhatIsNoLibrary()
{
    // A database of its own keeps the half-made tables below out of the one the other tests use.
    QVERIFY2(m_cluster.createDatabase(u"empty"_s), qPrintable(m_cluster.errorString()));
    DbConnection connection;
    QVERIFY(!connection.connect(
        LibraryLocation::fromText(m_cluster.uri(u"empty"_s, QString::fromLatin1(PgCluster::kSuperuser)), {})));
    // This server was reachable and the login worked, so the refusal has to close the session
    // again and not just return false.
    QVERIFY(!connection.isOpen());
    // A column spelled otherwise is a column the quoted statements never find.
    QVERIFY(
        m_cluster.execute(u"empty"_s, {u"CREATE TABLE \"分类名称\"(\"ID\" bigint, \"名称分类\" text)"_s,
                                       u"CREATE TABLE \"源码数据库\"(id bigint, \"源码名称\" text, \"源码分类\" text, "
                                       u"\"代码区域\" text, \"引用Api\" text, \"引用数据\" text, \"引用常量\" text, "
                                       u"\"源码备注\" text)"_s}));
    // Both tables exist now, so the refusal must come from the columns. PostgreSQL compares quoted
    // names with case, so "ID" does not match the snippet table's id.
    QVERIFY(!connection.connect(
        LibraryLocation::fromText(m_cluster.uri(u"empty"_s, QString::fromLatin1(PgCluster::kSuperuser)), {})));
    // %2F decodes to a slash, which makes the host /no/such/folder. A host that starts with a
    // slash is taken as a socket folder, so this covers a server that cannot be reached at all.
    QVERIFY(
        !connection.connect(LibraryLocation::fromText(u"postgresql://vantrel@%2Fno%2Fsuch%2Ffolder/vantrel"_s, {})));
    // Sent through the postgres database, because a session cannot drop the database it is in.
    // FORCE ends sessions still open there, which would otherwise block the drop.
    QVERIFY(m_cluster.execute(u"postgres"_s, {u"DROP DATABASE empty WITH (FORCE)"_s}));
}

void TestServerLibrary::storesExactlyOrFails_data()
{
    QTest::addColumn<StoredCase>("row");
    QTest::newRow("ordinary") << StoredCase{Text::Ordinary, true};
    // The server keeps it, but the driver reads a leading U+FEFF as a byte-order mark and drops it: the
    // text would never read back as typed, so the change is refused rather than reported done.
    QTest::newRow("leading byte-order mark") << StoredCase{Text::LeadingByteOrderMark, false};
    QTest::newRow("quotes and placeholders") << StoredCase{Text::Quotes, true};
    QTest::newRow("NUL") << StoredCase{Text::Nul, false};
}

void TestServerLibrary::storesExactlyOrFails()
{
    QFETCH(StoredCase, row);
    const QString text = textOf(row.text);
    LibraryChanges changes(*m_records);
    // The category first: a snippet is only filed under one that exists.
    QCOMPARE(changes.addCategory(text), row.stored);
    // The id 0 marks a new snippet: one row is inserted and gets its id from the server. The same
    // text fills all seven fields, so each column is tried with it.
    QCOMPARE(changes.storeSnippet({0, text, text, text, text, text, text, text}), row.stored);
    // For a refused text, 0 shows that the failed change left no row behind, not only that it
    // returned false.
    QCOMPARE(count(S::kSnippetTable), row.stored ? 1 : 0);
    QCOMPARE(count(S::kCategoryTable), row.stored ? 1 : 0);
    if (!row.stored)
        return;
    // The first two columns come back through the driver's text decoding. convert_to returns the
    // third as raw bytes, so it shows what the server really holds, whatever the driver does with
    // text.
    QSqlQuery stored = query(u"SELECT \"源码名称\", \"源码备注\", convert_to(\"引用Api\", 'UTF8') FROM 源码数据库"_s);
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), text);
    QCOMPARE(stored.value(1).toString(), text);
    QCOMPARE(stored.value(2).toByteArray(), text.toUtf8());
    // The category's snippets are found by the exact name, and go along when it is renamed.
    QSqlQuery category = query(u"SELECT \"ID\" FROM 分类名称"_s);
    QVERIFY(category.next());
    const qint64 id = category.value(0).toLongLong();
    QVERIFY(changes.renameCategory({id, text}, text + u'2'));
    // Looks the snippet up under the new name only. A row here means that the rename changed the
    // snippet's own category text along with the category table.
    QVERIFY(m_records->Open(S::selectSnippetsOfCategory(m_records->dialect()), RecordSet::Kind::Statement,
                            {{S::kCategoryParam, text + u'2'}}));
    QVERIFY(!m_records->IsEof());
    // Takes the id together with the current name, so it has to be the name after the rename. The
    // snippet filed under it is deleted too, hence the 0 below.
    QVERIFY(changes.deleteCategory({id, text + u'2'}));
    QCOMPARE(count(S::kSnippetTable), 0);
}

void TestServerLibrary::readOnlyRoleFailsEveryChange()
{
    // Written with full rights on the other connection. The results are not checked here, but the
    // counts of 1 at the end fail if either row is missing.
    LibraryChanges(*m_records).addCategory(u"甲"_s);
    LibraryChanges(*m_records).storeSnippet({0, u"名"_s, u"甲"_s, u"code"_s, {}, {}, {}, {}});
    DbConnection reader;
    QVERIFY(reader.connect(location(kReader)));
    RecordSet records;
    records.SetConnection(reader);
    // Reading works for this role, so the failures below come from missing write rights and not
    // from a bad login.
    QVERIFY(records.Open(S::kSelectCategories, RecordSet::Kind::Statement));
    QVERIFY(!records.IsEof());
    const qint64 categoryId = records.ReadInt(S::kId);
    LibraryChanges changes(records);
    QVERIFY(!changes.addCategory(u"乙"_s));
    QVERIFY(!changes.storeSnippet({0, u"新"_s, u"甲"_s, {}, {}, {}, {}, {}}));
    // The id and name are those of an existing category, so nothing but the missing right can make
    // this and the delete fail.
    QVERIFY(!changes.renameCategory({categoryId, u"甲"_s}, u"丙"_s));
    QVERIFY(!changes.deleteCategory({categoryId, u"甲"_s}));
    QSqlQuery snippet = query(u"SELECT \"ID\" FROM 源码数据库"_s);
    QVERIFY(snippet.next());
    QVERIFY(!changes.deleteSnippet({snippet.value(0).toLongLong(), u"名"_s, u"甲"_s}));
    // Counted over the superuser connection, which sees what is committed: no refused change added
    // or removed a row.
    QCOMPARE(count(S::kCategoryTable), 1);
    QCOMPARE(count(S::kSnippetTable), 1);
    QSqlQuery name = query(u"SELECT \"名称分类\" FROM 分类名称"_s);
    QVERIFY(name.next());
    QCOMPARE(name.value(0).toString(), u"甲"_s);
}

void TestServerLibrary::lostConnectionFailsThenReconnects()
{
    QVERIFY(LibraryChanges(*m_records).addCategory(u"甲"_s));
    // Sigkill gives the server no chance to shut down in order. The row added above was committed,
    // so PostgreSQL recovers it from its log at the restart.
    QVERIFY2(m_cluster.kill(PgCluster::KillMode::Sigkill), qPrintable(m_cluster.errorString()));
    // While the server is gone, a read shows nothing and a change fails.
    QVERIFY(!m_records->Open(S::kSelectCategories, RecordSet::Kind::Statement));
    // A failed Open leaves the record set at its end, so a loop over the rows simply does not run.
    QVERIFY(m_records->IsEof());
    QVERIFY(!LibraryChanges(*m_records).addCategory(u"乙"_s));
    QVERIFY2(m_cluster.restart(), qPrintable(m_cluster.errorString()));
    // The next action connects again and finds every committed row.
    QVERIFY(m_records->Open(S::kSelectCategories, RecordSet::Kind::Statement));
    // One row: the one committed before the kill. The change tried while the server was down was
    // not kept for later.
    QCOMPARE(m_records->RecordCount(), 1);
    QVERIFY(LibraryChanges(*m_records).addCategory(u"乙"_s));
    // A server restarted between two actions: the first one fails on the old session, the next works.
    QVERIFY2(m_cluster.kill(PgCluster::KillMode::Immediate) && m_cluster.restart(),
             qPrintable(m_cluster.errorString()));
    // A change is not repeated by itself after a lost session. It reports failure, and the caller
    // has to ask again, as the next line does.
    QVERIFY(!LibraryChanges(*m_records).addCategory(u"丙"_s));
    QVERIFY(LibraryChanges(*m_records).addCategory(u"丙"_s));
    // Three categories, 甲, 乙 and 丙, one for each successful call; the two failed calls added
    // nothing.
    QCOMPARE(count(S::kCategoryTable), 3);
}

void TestServerLibrary::failedIntrospectionIsLoggedAsTheFailure()
{
    QVERIFY(LibraryChanges(*m_records).addCategory(u"甲"_s));
    QVERIFY2(m_cluster.kill(PgCluster::KillMode::Immediate) && m_cluster.restart(),
             qPrintable(m_cluster.errorString()));
    // The first read after the restart asks for the table's columns on the old session: that query
    // failed, and the table is still there.
    LibraryWarnings warnings;
    QStringList names;
    LibraryReads(*m_records).categoryNames([&](const QString &name) { names << name; });
    const QString log = warnings.messages().join(u'\n');
    // A failed column query yields no columns, which looks just like a table that is not there.
    // The log must tell the two apart.
    QVERIFY2(!log.contains(u"no table"_s) && !log.contains(u"no column"_s), qPrintable(log));
    QVERIFY2(log.contains(u"statement failed: SELECT column_name"_s), qPrintable(log));
    // The failure told the connection it was lost, so the same read connected again.
    QCOMPARE(names, QStringList{u"甲"_s});
}

void TestServerLibrary::toolMovesALibraryToTheServerAndBack()
{
    // From here on the tool opens the server by itself. query() and count() cannot be used in this
    // test any more, as both need m_connection.
    m_records.reset();
    m_connection.reset();
    QTemporaryDir folder;
    const QString file = folder.filePath(u"db.Mdb"_s);
    const QString back = folder.filePath(u"back.Mdb"_s);
    QCOMPARE(runTool({u"create"_s, u"--sample"_s, file}).exitCode, 0);
    // The content goes from file to file.json, to the server, to server.json, to back and to
    // back.json. Each import needs existing tables: init made those on the server, and create
    // makes those in back.
    QCOMPARE(runTool({u"export"_s, file, u"-o"_s, folder.filePath(u"file.json"_s)}).exitCode, 0);
    QCOMPARE(runTool({u"import"_s, m_cluster.uri(), folder.filePath(u"file.json"_s)}).exitCode, 0);
    QCOMPARE(runTool({u"export"_s, m_cluster.uri(), u"-o"_s, folder.filePath(u"server.json"_s)}).exitCode, 0);
    QCOMPARE(runTool({u"create"_s, back}).exitCode, 0);
    QCOMPARE(runTool({u"import"_s, back, folder.filePath(u"server.json"_s)}).exitCode, 0);
    QCOMPARE(runTool({u"export"_s, back, u"-o"_s, folder.filePath(u"back.json"_s)}).exitCode, 0);
    const QByteArray exported = contents(folder.filePath(u"file.json"_s));
    // Rules out that the comparisons below pass on empty or unreadable files.
    QVERIFY(exported.count('\n') > 10);
    // Equal byte for byte, so the order of the lines and the form of each value must not depend on
    // which database the export reads.
    QCOMPARE(contents(folder.filePath(u"server.json"_s)), exported);
    QCOMPARE(contents(folder.filePath(u"back.json"_s)), exported);
    // A second import finds everything there already.
    QCOMPARE(runTool({u"import"_s, m_cluster.uri(), folder.filePath(u"file.json"_s)}).exitCode, 0);
    // Without -o the export goes to standard output. It still equals the first export, so the
    // repeated import added no duplicates.
    QCOMPARE(runTool({u"export"_s, m_cluster.uri()}).out, exported);
    // The search finds the same hits on both.
    const QStringList find{u"find"_s, u"--name"_s, u"a"_s, u"--json"_s};
    const ToolRun onFile = runTool(QStringList(find) << file);
    QCOMPARE(onFile.exitCode, 0);
    // Without a hit on the file, two empty outputs would count as agreement.
    QVERIFY(!onFile.out.isEmpty());
    QCOMPARE(runTool(QStringList(find) << m_cluster.uri()).out, onFile.out);
    QCOMPARE(runTool({u"check"_s, m_cluster.uri()}).exitCode, 0);
    // The tables are there now: create makes none beside them.
    QVERIFY(runTool({u"create"_s, m_cluster.uri()}).exitCode != 0);
}

// Texts another tool stored on the server, a leading U+FEFF among them, come out of the tool exactly,
// and its own export goes back in as already stored; a text the program could not read back is
// refused at import with its line.
void TestServerLibrary::toolCarriesEveryServerTextExactly()
{
    // convert_from builds the texts from bytes inside the server, so the driver never handles the
    // mark. ef bb bf is U+FEFF in UTF-8 and 4e 65 74 42 is NetB. Category and snippet get the same
    // bytes, so the snippet is filed under that category.
    QVERIFY(m_cluster.execute(
        QString::fromLatin1(PgCluster::kDatabase),
        {u"INSERT INTO \"分类名称\" (\"名称分类\") VALUES (convert_from('\\xefbbbf4e657442'::bytea, 'UTF8'))"_s,
         u"INSERT INTO \"源码数据库\" (\"源码名称\", \"源码分类\", \"代码区域\", \"引用Api\", \"引用数据\", "
         u"\"引用常量\", \"源码备注\") VALUES ('取名', convert_from('\\xefbbbf4e657442'::bytea, 'UTF8'), '', '', '', "
         u"'', "
         u"convert_from('\\xefbbbf616263'::bytea, 'UTF8'))"_s}));
    QTemporaryDir folder;
    const QString exported = folder.filePath(u"server.vantrel.jsonl"_s);
    QCOMPARE(runTool({u"export"_s, m_cluster.uri(), u"-o"_s, exported}).exitCode, 0);
    const QByteArray lines = contents(exported);
    QVERIFY2(lines.contains(R"("name":"\ufeffNetB")") && lines.contains(R"("notes":"\ufeffabc")"), lines.constData());
    QSqlQuery id = query(u"SELECT \"ID\" FROM 源码数据库"_s);
    QVERIFY(id.next());
    ToolRun run = runTool({u"show"_s, m_cluster.uri(), id.value(0).toString(), u"--field"_s, u"notes"_s});
    // Compared as hex so that the mark is visible in a failure message. The output is exactly the
    // six bytes of the field, with no line end added.
    QCOMPARE(run.out.toHex(), QByteArray("efbbbf616263"));
    run = runTool({u"find"_s, m_cluster.uri(), u"--name"_s, u"取"_s});
    // One hit is a line of id, category and name, separated by tabs. The escape \xBF ends before
    // the N, since N is not a hex digit.
    QCOMPARE(run.out, id.value(0).toString().toUtf8() + "\t\xEF\xBB\xBFNetB\t取名\n");

    run = runTool({u"import"_s, m_cluster.uri(), exported, u"--dry-run"_s});
    // The exported mark is read back as part of the text, so both entries match what is stored and
    // count as skipped, in the dry run and in the real import alike.
    QVERIFY2(run.out.contains("Would add 0 snippets and 0 categories; skipped 1 snippets and 1 categories"),
             run.out.constData());
    run = runTool({u"import"_s, m_cluster.uri(), exported});
    QVERIFY2(run.out.contains("Added 0 snippets and 0 categories; skipped 1 snippets and 1 categories"),
             run.out.constData());
    const QString added = folder.filePath(u"added.vantrel.jsonl"_s);
    QFile file(added);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first line names the format and the second is the snippet. The doubled backslash puts
    // the JSON escape into the file, so the mark appears only once the line is parsed.
    file.write("{\"format\":\"vantrel-export\",\"version\":1}\n"
               "{\"kind\":\"snippet\",\"name\":\"新\",\"category\":\"c\",\"code\":\"\\ufeffx\",\"dll\":\"\","
               "\"types\":\"\",\"constants\":\"\",\"notes\":\"\"}\n");
    file.close();
    QCOMPARE(runTool({u"import"_s, m_cluster.uri(), added}).exitCode, 1);
    // Without the mark it would be added, twice over only once; a dry run says so and adds nothing.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray line = "{\"kind\":\"snippet\",\"name\":\"新\",\"category\":\"c\",\"code\":\"x\",\"dll\":\"\","
                            "\"types\":\"\",\"constants\":\"\",\"notes\":\"\"}\n";
    file.write("{\"format\":\"vantrel-export\",\"version\":1}\n" + line + line);
    file.close();
    run = runTool({u"import"_s, m_cluster.uri(), added, u"--dry-run"_s});
    // The second copy is counted as skipped although a dry run stores nothing, so it has to be
    // compared with the lines before it as well as with the server. The category c has no line of
    // its own and is not counted.
    QVERIFY2(run.out.contains("Would add 1 snippets and 0 categories; skipped 1 snippets"), run.out.constData());
    // Still only the two rows inserted by SQL at the start: neither the refused import nor the dry
    // run wrote anything.
    QCOMPARE(count(S::kSnippetTable), 1);
    QCOMPARE(count(S::kCategoryTable), 1);
}

void TestServerLibrary::fileOnlyVerbsRefuseAServer()
{
    QTemporaryDir folder;
    // The server is the source for backup and the target for restore, so both directions are
    // tried.
    for (const QStringList &arguments : {QStringList{u"backup"_s, m_cluster.uri(), folder.filePath(u"copy"_s)},
                                         QStringList{u"restore"_s, folder.filePath(u"copy"_s), m_cluster.uri()}}) {
        QVERIFY(runTool(arguments).exitCode != 0);
        // A refusal must come before any output is created; no partial copy may stay behind.
        QVERIFY(!QFile::exists(folder.filePath(u"copy"_s)));
    }
}

// Runs the tests under a QCoreApplication, so they need no display; Qt needs an application object
// to find its database driver plugins.
QTEST_GUILESS_MAIN(TestServerLibrary)
#include "tst_serverlibrary.moc"
