/*
 * Runs the vantrel-db command-line tool through runTool and checks its exit code, its words on
 * stderr and the files it leaves. Libraries it has made are then opened directly through
 * DbConnection, RecordSet or QSqlQuery, so their content is judged apart from what the tool
 * reports. The exit codes expected are 0 for work done, 1 for a path the tool refuses and 2 for
 * arguments that bring up the usage line. Each test makes its own folder or TestLibrary, so none
 * depends on what another left.
 */
#include "support/TestLibrary.h"
#include "support/TestPlatform.h"
#include "support/ToolRun.h"

#include "db/DbConnection.h"
#include "db/NotesIndex.h"
#include "db/RecordSet.h"
#include "db/Statements.h"
#include "tools/SyntheticLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

QStringList folderEntries(const QString &folder)
{
    // System is needed for the dangling link: QDir lists a link whose target is missing only with
    // this filter. Hidden brings in dot files, so a stray temporary file shows up as well.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What already stands where the tool is told to create a library.
enum class Existing { Library, OtherFile, EmptyFile, Folder, DanglingLink };

} // namespace

// Lets Existing travel through addColumn and QFETCH, which keep a row's values by their meta type.
Q_DECLARE_METATYPE(Existing)

class TestVantrelDb : public QObject
{
    Q_OBJECT

private slots:
    void createsEmptyLibrary();
    void sampleIsAFullStarterLibrary();
    // Qt Test calls the _data slot first and then runs the slot of the same name once for each
    // row, so the two names have to stay in step.
    void refusesWhateverExists_data();
    void refusesWhateverExists();
    void syntheticLibraryIsReproducible();
    void badArgumentsShowUsage_data();
    void badArgumentsShowUsage();
    void optimizeAddsTheNotesIndex();
    void optimizeRefusesWhatIsNoLibrary();
};

void TestVantrelDb::createsEmptyLibrary()
{
    QTemporaryDir folder;
    // The name has spaces, Chinese characters and a #, which must all survive the command line and
    // the opening of the database. In a URI, for instance, the # would cut the name short.
    const QString path = folder.filePath(u"新 库 #1.Mdb"_s);
    const ToolRun run = runTool({u"create"_s, path});
    QCOMPARE(run.exitCode, 0);
    // Comparing the whole listing also proves that no journal or temporary file stays behind.
    QCOMPARE(folderEntries(folder.path()), QStringList{u"新 库 #1.Mdb"_s});

    DbConnection connection;
    QVERIFY(connection.ConnectAccess(path, QString()));
    RecordSet records;
    records.SetConnection(connection);
    for (const QString &table : {S::kCategoryTable, S::kSnippetTable}) {
        QVERIFY(records.Open(table, RecordSet::Kind::Table));
        QCOMPARE(records.RecordCount(), 0);
    }
    // sqlite_schema also lists the indexes SQLite makes by itself for UNIQUE and PRIMARY KEY
    // constraints, so the 3 covers those too. Adding or dropping an index on this table changes
    // the number.
    QSqlQuery indexes(connection.database());
    QVERIFY(indexes.exec(u"SELECT count(*) FROM sqlite_schema "
                         u"WHERE type = 'index' AND tbl_name = '源码数据库'"_s));
    QVERIFY(indexes.next());
    QCOMPARE(indexes.value(0).toInt(), 3);
}

// Goes through the categories first and the snippets second, because each snippet is checked
// against the set of categories gathered before.
void TestVantrelDb::sampleIsAFullStarterLibrary()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"db.Mdb"_s);
    QCOMPARE(runTool({u"create"_s, path, u"--sample"_s}).exitCode, 0);

    DbConnection connection;
    QVERIFY(connection.ConnectAccess(path, QString()));
    RecordSet records;
    records.SetConnection(connection);
    records.Open(S::kSelectCategories, RecordSet::Kind::Statement);
    QSet<QString> categories;
    for (records.MoveFirst(); !records.IsEof(); records.MoveNext())
        categories << records.ReadText(S::kCategoryName);
    QVERIFY2(categories.size() >= 5 && categories.size() <= 7, qPrintable(QString::number(categories.size())));

    QSet<QString> names;
    QSet<QString> filledCategories;
    QHash<QString, int> emptyFields;
    int snippets = 0;
    records.Open(S::kSnippetTable, RecordSet::Kind::Table);
    // The count goes up in the loop's step, after the checks of a row, so at the end it equals the
    // number of rows read.
    for (records.MoveFirst(); !records.IsEof(); records.MoveNext(), ++snippets) {
        const QString name = records.ReadText(S::kSnippetName);
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
        // A snippet refers to its category by name, so a misspelt one would belong to no category
        // at all.
        QVERIFY2(categories.contains(records.ReadText(S::kSnippetCategory)), qPrintable(name));
        filledCategories << records.ReadText(S::kSnippetCategory);
        // Two line breaks mean at least three lines of code.
        QVERIFY2(records.ReadText(S::kCode).count(u'\n') >= 2, qPrintable(name));
        // Adding 0 still creates the field's entry. A field that is never empty therefore reaches
        // the loop below with a count of 0 and fails there, instead of being passed over.
        for (const QString &field : {S::kDllDeclarations, S::kDataTypes, S::kConstants, S::kNotes})
            emptyFields[field] += records.ReadText(field).isEmpty() ? 1 : 0;
    }
    QVERIFY2(snippets >= 30 && snippets <= 40, qPrintable(QString::number(snippets)));
    // Every snippet's category is known to exist by now, so equal sets mean that no category is
    // left without a snippet.
    QCOMPARE(filledCategories, categories);
    // Each optional field is used by some snippets and left empty by others.
    for (auto it = emptyFields.cbegin(); it != emptyFields.cend(); ++it)
        QVERIFY2(it.value() > 0 && it.value() < snippets, qPrintable(it.key()));
}

void TestVantrelDb::refusesWhateverExists_data()
{
    QTest::addColumn<Existing>("existing");
    QTest::newRow("library") << Existing::Library;
    QTest::newRow("other file") << Existing::OtherFile;
    QTest::newRow("empty file") << Existing::EmptyFile;
    QTest::newRow("folder") << Existing::Folder;
    QTest::newRow("dangling link") << Existing::DanglingLink;
}

// Puts one kind of obstacle at the path, records its bytes and the folder's listing, then lets the
// tool try with and without --sample. After each attempt both records must still hold.
void TestVantrelDb::refusesWhateverExists()
{
    QFETCH(Existing, existing);
    TestLibrary library;
    QVERIFY(library.isValid());
    library.addCategory(u"网络"_s);
    // Closed before its file is copied, so that the copy is not taken from a database in use.
    library.close();
    const QString path = library.folder() + u"/target.Mdb"_s;
    switch (existing) {
    case Existing::Library: QVERIFY(QFile::copy(library.path(), path)); break;
    case Existing::OtherFile:
    case Existing::EmptyFile: {
        // Opening for writing is enough to create the file, which is all the empty case needs. The
        // file is closed when it goes out of scope at the end of this block.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (existing == Existing::OtherFile)
            file.write("my notes\n");
        break;
    }
    case Existing::Folder: QVERIFY(QDir().mkdir(path)); break;
    case Existing::DanglingLink:
        if (const auto reason = TestPlatform::missing(TestPlatform::Feature::SymbolicLinks))
            QSKIP(qPrintable(*reason));
        // The link's target does not exist, so a check that follows links would take the path for
        // free.
        QVERIFY(QFile::link(library.folder() + u"/nowhere.Mdb"_s, path));
        break;
    }
    QFile target(path);
    // A folder and a dangling link cannot be opened for reading; for them bytes stays empty and
    // the listing and the link check carry the proof.
    const QByteArray bytes = target.open(QIODevice::ReadOnly) ? target.readAll() : QByteArray();
    target.close();
    // Taken after the obstacle is in place, so it includes target.Mdb itself.
    const QStringList entries = folderEntries(library.folder());

    const QList<QStringList> attempts{{u"create"_s, path}, {u"create"_s, path, u"--sample"_s}};
    for (const QStringList &arguments : attempts) {
        const ToolRun run = runTool(arguments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(path) && run.err.contains(u"exists"_s), qPrintable(run.err));
        // Had the tool written through the dangling link, nowhere.Mdb would appear here as a new
        // entry.
        QCOMPARE(folderEntries(library.folder()), entries);
        QVERIFY(!target.open(QIODevice::ReadOnly) || target.readAll() == bytes);
        target.close();
    }
    // Catches a link replaced by a regular file of the same name, which the listing of names alone
    // would not show.
    QCOMPARE(QFileInfo(path).isSymLink(), existing == Existing::DanglingLink);
}

// Makes three libraries of 3000 snippets in 40 categories, two with seed 7 and one with seed 8.
// The first two must agree byte for byte and the third must differ; the counts are then taken from
// the first.
void TestVantrelDb::syntheticLibraryIsReproducible()
{
    QTemporaryDir folder;
    // Gives back the path, or an empty string when the tool failed, so that the three runs can be
    // checked in one line.
    const auto make = [&folder](const QString &file, const QString &seed) {
        const QString path = folder.filePath(file);
        const ToolRun run =
            runTool({u"create"_s, path, u"--synthetic"_s, u"3000"_s, u"--categories"_s, u"40"_s, u"--seed"_s, seed});
        return run.exitCode == 0 ? path : QString();
    };
    const QString first = make(u"a.Mdb"_s, u"7"_s);
    const QString again = make(u"b.Mdb"_s, u"7"_s);
    const QString other = make(u"c.Mdb"_s, u"8"_s);
    QVERIFY(!first.isEmpty() && !again.isEmpty() && !other.isEmpty());
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QCOMPARE(bytes(first), bytes(again));
    QVERIFY(bytes(first) != bytes(other));

    DbConnection connection;
    QVERIFY(connection.ConnectAccess(first, QString()));
    QSqlQuery query(connection.database());
    // Returns -1 when the query fails, a value no count can have, so an SQL error cannot pass for
    // a result. The pattern is bound only if one is given.
    const auto count = [&query](const QString &sql, const QString &pattern = {}) {
        query.prepare(sql);
        if (!pattern.isNull())
            query.bindValue(u":p"_s, pattern);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    };
    QCOMPARE(count(u"SELECT count(*) FROM 分类名称"_s), 40);
    QCOMPARE(count(u"SELECT count(*) FROM 源码数据库"_s), 3000);
    // All 40 categories have to be used by snippets, not merely listed in their own table.
    QCOMPARE(count(u"SELECT count(DISTINCT 源码分类) FROM 源码数据库"_s), 40);
    // About one in a hundred names and notes carry the keyword the benchmark searches for.
    const QString keyword = u'%' + SyntheticLibrary::keyword() + u'%';
    // A column name cannot be a bound value, so it is put into the text while the keyword is
    // bound.
    for (const QString &column : {S::kSnippetName, S::kNotes}) {
        const int hits = count(u"SELECT count(*) FROM 源码数据库 WHERE %1 LIKE :p"_s.arg(column), keyword);
        // One in a hundred of 3000 rows is 30; 10 to 60 leaves room for chance while still
        // catching a keyword that is missing or everywhere.
        QVERIFY2(hits >= 10 && hits <= 60, qPrintable(u"%1: %2"_s.arg(column).arg(hits)));
    }
}

// Each row pairs a command line with the exact text expected on stderr. Problems found before a
// command is known end with the tool's usage line, the others with that of the command.
void TestVantrelDb::badArgumentsShowUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The problem on one line, then the usage line that points at the help, and nothing more.
    QTest::addColumn<QString>("said");
    const QString createUsage = u"Usage: vantrel-db create [options] PATH (vantrel-db create --help tells more)"_s;
    const QString toolUsage = u"Usage: vantrel-db COMMAND [options] ... (vantrel-db --help lists the commands)"_s;
    // One sentence states the whole rule for synthetic libraries, so a count that is no number and
    // a clash with --sample give the same text.
    const QString syntheticRule =
        u"vantrel-db create: --synthetic takes 0 <= N <= 10000000, --categories C >= 1 and --seed S >= 0, and not "
        u"--sample\n"_s;
    QTest::newRow("none") << QStringList{} << u"vantrel-db: no command given\n"_s + toolUsage;
    QTest::newRow("no path") << QStringList{u"create"_s}
                             << u"vantrel-db create: takes 1 argument (PATH), not 0\n"_s + createUsage;
    QTest::newRow("two paths") << QStringList{u"create"_s, u"a.Mdb"_s, u"b.Mdb"_s}
                               << u"vantrel-db create: takes 1 argument (PATH), not 2\n"_s + createUsage;
    QTest::newRow("unknown command") << QStringList{u"make"_s, u"a.Mdb"_s}
                                     << u"vantrel-db: unknown command make\n"_s + toolUsage;
    QTest::newRow("unknown option") << QStringList{u"create"_s, u"a.Mdb"_s, u"--samples"_s}
                                    << u"vantrel-db create: Unknown option 'samples'.\n"_s + createUsage;
    QTest::newRow("seed without synthetic")
        << QStringList{u"create"_s, u"a.Mdb"_s, u"--seed"_s, u"3"_s}
        << u"vantrel-db create: --categories and --seed go with --synthetic\n"_s + createUsage;
    QTest::newRow("synthetic and sample")
        << QStringList{u"create"_s, u"a.Mdb"_s, u"--synthetic"_s, u"5"_s, u"--sample"_s} << syntheticRule + createUsage;
    QTest::newRow("synthetic without a count")
        << QStringList{u"create"_s, u"a.Mdb"_s, u"--synthetic"_s, u"many"_s} << syntheticRule + createUsage;
    QTest::newRow("two arguments short")
        << QStringList{u"backup"_s}
        << u"vantrel-db backup: takes 2 arguments (PATH DEST), not 0\n"
           u"Usage: vantrel-db backup [options] PATH DEST (vantrel-db backup --help tells more)"_s;
}

void TestVantrelDb::badArgumentsShowUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QTemporaryDir folder;
    // The paths in the rows are relative, so a file made in spite of the error would land in this
    // empty folder and show in the listing below.
    const ToolRun run = runTool(arguments, {.workingDirectory = folder.path()});
    QCOMPARE(run.exitCode, 2);
    // The whole of stderr is compared, with one line break at its end, so an extra line fails the
    // test too.
    QCOMPARE(run.err, said + u'\n');
    QCOMPARE(folderEntries(folder.path()), QStringList());
}

// An existing library, made before the notes index, gets it; its rows stay as they were, and a
// second run finds nothing to do.
void TestVantrelDb::optimizeAddsTheNotesIndex()
{
    TestLibrary library;
    QVERIFY(library.isValid());
    QVERIFY(library.addSnippet(u"名"_s, u"类"_s, {}, {}, {}, {}, u"备注"_s) > 0);
    // Brings the library to the state of one made before the index existed.
    QVERIFY(library.exec(u"DROP INDEX "_s + S::kNotesIndex));
    library.close();
    {
        // The block ends this connection before the tool opens the same file.
        DbConnection connection;
        QVERIFY(connection.ConnectAccess(library.path(), QString()));
        QVERIFY(!NotesIndex::isPresent(connection));
    }
    // The first run builds the index and the second meets it already there; both must succeed
    // without a word on stderr.
    for (int run = 0; run < 2; ++run) {
        const ToolRun optimized = runTool({u"optimize"_s, library.path()});
        QCOMPARE(optimized.exitCode, 0);
        QVERIFY2(optimized.err.isEmpty(), qPrintable(optimized.err));
    }
    DbConnection connection;
    QVERIFY(connection.ConnectAccess(library.path(), QString()));
    QVERIFY(NotesIndex::isPresent(connection));
    QVERIFY(library.reopen());
    QCOMPARE(library.rows(u"SELECT 源码名称, 源码备注 FROM 源码数据库"_s), (QList<QVariantList>{{u"名"_s, u"备注"_s}}));
}

// Tries a file with other content, which must keep its bytes, and a path where nothing stands,
// which must stay that way.
void TestVantrelDb::optimizeRefusesWhatIsNoLibrary()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"db.Mdb"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("not a library") > 0);
    file.close();
    const ToolRun refused = runTool({u"optimize"_s, path});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(!refused.err.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a library"));
    // SQLite by default creates a missing file when it opens one, so a failed run could still
    // leave an empty database behind.
    const ToolRun missing = runTool({u"optimize"_s, folder.filePath(u"missing.Mdb"_s)});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(!QFileInfo::exists(folder.filePath(u"missing.Mdb"_s)));
}

QTEST_GUILESS_MAIN(TestVantrelDb)
#include "tst_vantreldb.moc"
