/*
 * Runs the backup, restore, create, import, export, show and check commands as separate processes
 * and judges them by exit code, messages and the bytes and file names they leave on disk. Each
 * test builds its libraries with TestLibrary and closes them before a tool works on them, then
 * compares a state recorded beforehand with the one found afterwards. The helpers in the unnamed
 * namespace plant the trouble: side files of another library, an unmerged WAL log, a damaged
 * block, or an import file with chosen notes. Refused runs must leave their target exactly as it
 * was, and runs killed halfway must leave nothing that the next run does not clear away.
 */
#include "support/HelperProcess.h"
#include "support/Patience.h"
#include "support/TestLibrary.h"
#include "support/TestPlatform.h"
#include "support/ToolRun.h"

#include "archive/DailyBackup.h"
#include "archive/DeletionBackup.h"
#include "archive/DurableFile.h"
#include "archive/LibraryCheck.h"
#include "db/DbConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Copies the tools leave while they work, under any name they ever gave them.
const QRegularExpression kPartNames(u"\\.part\\d|vantrel-part"_s);

// Hidden and system entries are included because the part files start with a dot. The list is
// sorted by name, so two listings can be compared directly.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList partFiles(const QString &folder)
{
    return entries(folder).filter(kPartNames);
}

// An unreadable file and an empty one both give an empty array, so a test that depends on the file
// being there has to check for that itself.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure, so a test does not go on with a partly planted file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What a change of another library cut off by a crash leaves: its hot journal, or its WAL log full of
// commits not yet merged, copied while the change is under way and put beside path.
void leaveSideFileOfAnotherLibrary(const QString &path, const QString &suffix)
{
    TestLibrary other(u"other/db.Mdb"_s);
    QVERIFY(other.addBulkySnippets(300, u"别的"_s));
    // The two kinds of side file need different handling: a WAL log keeps its commits after the
    // statement ends, while a rollback journal lasts only as long as its transaction.
    const bool log = suffix == u"-wal"_s;
    if (log)
        QVERIFY(other.exec(u"PRAGMA journal_mode=WAL"_s) && other.exec(u"PRAGMA wal_autocheckpoint=0"_s));
    // With so few pages in the cache the update cannot stay in memory: SQLite has to spill changed
    // pages to the database file before the commit, and for that the journal must already hold
    // their old contents.
    QVERIFY(other.exec(u"PRAGMA cache_size=5"_s));
    // Without an open transaction the UPDATE would commit by itself and its journal would be gone
    // before it could be copied.
    if (!log)
        QVERIFY(other.exec(u"BEGIN"_s));
    QVERIFY(other.exec(u"UPDATE 源码数据库 SET 代码区域 = 'x' WHERE ID % 3 = 0"_s));
    // Only the side file is copied. It lands under the name SQLite would look for beside path,
    // whether or not a file exists at path itself.
    QVERIFY(QFile::copy(other.path() + suffix, path + suffix));
    if (!log)
        QVERIFY(other.exec(u"ROLLBACK"_s));
}

// A library file in WAL mode with commits still in its log, left as a program leaves it that was
// closed without merging the log: the file and log copied while the writer is still open.
void makeWalLibrary(const QString &path, bool withCategoryTable)
{
    TestLibrary writer(u"writer/db.Mdb"_s);
    QVERIFY(writer.addBulkySnippets(200, u"日志"_s));
    // Switching automatic checkpoints off keeps the commits that follow in the log and out of the
    // main file.
    QVERIFY(writer.exec(u"PRAGMA journal_mode=WAL"_s) && writer.exec(u"PRAGMA wal_autocheckpoint=0"_s));
    QVERIFY(writer.exec(u"UPDATE 源码数据库 SET 源码备注 = 'in the log' WHERE ID % 2 = 0"_s));
    // The drop is committed to the log as well. A library without this table is the one that check
    // has to refuse.
    if (!withCategoryTable)
        QVERIFY(writer.exec(u"DROP TABLE 分类名称"_s));
    // Both copies are taken before writer goes out of scope, because closing the last connection
    // would merge the log and delete it.
    QVERIFY(QFile::copy(writer.path(), path) && QFile::copy(writer.path() + u"-wal"_s, path + u"-wal"_s));
}

// Opens the file the way the program does. A failure to open or to count gives -1, which can never
// equal an expected number of snippets.
qint64 snippetCount(const QString &path)
{
    DbConnection connection;
    if (!connection.ConnectAccess(path, QString()))
        return -1;
    QSqlQuery count(connection.database());
    return count.exec(u"SELECT count(*) FROM 源码数据库"_s) && count.next() ? count.value(0).toLongLong() : -1;
}

// Damage inside the snippets' table, beyond the pages the program's opening checks read.
void damageTheSnippets(const QString &path)
{
    QByteArray bytes = contents(path);
    // The file must be larger than 163840 bytes, so that the block overwritten below, bytes 122880
    // to 126975, lies well inside it and the file keeps its length.
    QVERIFY(bytes.size() > 40 * 4096);
    for (qsizetype at = 30 * 4096; at < 31 * 4096; ++at)
        bytes[at] = char(0xA5);
    QVERIFY(writeFile(path, bytes));
}

// The command under test: backup and restore copy the source library to the destination, create
// makes a new one there.
enum class Writer { Backup, Restore, Create };
// What the writer meets. DamagedSource is the odd one out: it alters the source and leaves the
// destination's folder empty.
enum class Beside { StaleJournal, StaleLog, DamagedSource, AbandonedParts, UsersOwnFiles, PartStillBeingMade };

struct Destination {
    Writer writer;
    Beside beside;
    // Empty when the writer is to succeed.
    QString refusal;
};

// A library's text column as written in an export line, and what the library must then hold.
struct TextCase {
    // Raw JSON with the field's name, pasted into the snippet line as it stands, so it can also be
    // malformed or name two fields.
    QByteArray field;
    // The bytes the notes column must hold afterwards; left empty in the rows that are refused.
    QByteArray stored;
    // A part of the expected message, or empty when the import is to succeed.
    QString refusal;
};

// The run that is killed while its copy waits for the library's lock.
enum class Killed { Backup, Restore, DailyCopy };
// Ways to shorten an export at line boundaries, so that each line left is still whole.
enum class Cut { EndRecordMissing, HalfTheLines, ALineDropped };

// An import file with one category and one snippet whose notes are written as notesField: in
// version 1, which every reader reads, unless the field is of version 2 (base64).
QByteArray exportLines(const QByteArray &notesField)
{
    const bool version2 = notesField.contains("_base64");
    return (version2 ? "{\"format\":\"vantrel-export\",\"version\":2}\n"
                     : "{\"format\":\"vantrel-export\",\"version\":1}\n") +
           QByteArray("{\"kind\":\"category\",\"name\":\"文字\"}\n"
                      "{\"kind\":\"snippet\",\"name\":\"样本\",\"category\":\"文字\",\"code\":\"c\",\"dll\":\"\","
                      "\"types\":\"\",\"constants\":\"\",") +
           notesField + "}\n" + (version2 ? "{\"kind\":\"end\",\"categories\":1,\"snippets\":1}\n" : "");
}

QByteArray storedNotes(TestLibrary &library)
{
    // The cast to BLOB fetches the bytes as stored. Read as text they would pass through QString,
    // which cannot carry bytes that are not valid UTF-8.
    return library.value(u"SELECT CAST(源码备注 AS BLOB) FROM 源码数据库"_s).toByteArray();
}

} // namespace

// Lets these types be used as test data columns. The macro has to stand at global scope, hence
// after the unnamed namespace.
Q_DECLARE_METATYPE(Destination)
Q_DECLARE_METATYPE(TextCase)
Q_DECLARE_METATYPE(Killed)
Q_DECLARE_METATYPE(Cut)

// The safety net tried from outside: the user's real folder, other programs' files, kills halfway.
class TestArchiveSafety : public QObject
{
    Q_OBJECT

private slots:
    void hostileDestinations_data();
    void hostileDestinations();
    void killedRunsLeaveNothingForLong_data();
    void killedRunsLeaveNothingForLong();
    void textsTravelExactly_data();
    void textsTravelExactly();
    void importRefusesWhatATriggerAlters();
    void cutExportIsRefused_data();
    void cutExportIsRefused();
    void killedExportLeavesNoFileUnderItsName();
    void readingToolsChangeNothing_data();
    void readingToolsChangeNothing();
    void dryRunWritesNothing();
};

void TestArchiveSafety::hostileDestinations_data()
{
    QTest::addColumn<Destination>("row");
    // The part of the message common to the journal and the log, so the same text serves all the
    // rows with a stale side file.
    const QString stale = u"exists: it belongs to an earlier file"_s;
    QTest::newRow("backup beside a stale journal") << Destination{Writer::Backup, Beside::StaleJournal, stale};
    QTest::newRow("backup beside a stale WAL log") << Destination{Writer::Backup, Beside::StaleLog, stale};
    QTest::newRow("restore to a new path beside a stale journal")
        << Destination{Writer::Restore, Beside::StaleJournal, stale};
    QTest::newRow("restore to a new path beside a stale WAL log")
        << Destination{Writer::Restore, Beside::StaleLog, stale};
    QTest::newRow("create beside a stale journal") << Destination{Writer::Create, Beside::StaleJournal, stale};
    QTest::newRow("backup of a damaged library") << Destination{Writer::Backup, Beside::DamagedSource, u"damaged"_s};
    QTest::newRow("backup beside parts of killed runs") << Destination{Writer::Backup, Beside::AbandonedParts, {}};
    QTest::newRow("restore beside parts of killed runs") << Destination{Writer::Restore, Beside::AbandonedParts, {}};
    QTest::newRow("backup beside the user's own files") << Destination{Writer::Backup, Beside::UsersOwnFiles, {}};
    QTest::newRow("backup beside a part another run is making")
        << Destination{Writer::Backup, Beside::PartStillBeingMade, {}};
}

void TestArchiveSafety::hostileDestinations()
{
    QFETCH(Destination, row);
    TestLibrary source;
    QVERIFY(source.addBulkySnippets(400, u"源"_s));
    // Closed before the tool starts, so that this process holds no connection to the source while
    // it is damaged or copied.
    source.close();
    if (row.beside == Beside::DamagedSource)
        damageTheSnippets(source.path());
    QTemporaryDir folder;
    const QString destination = folder.filePath(u"copy.Mdb"_s);
    // No copy.Mdb exists yet, only a side file with its name. SQLite would take that file for the
    // new library's own and could apply another library's pages to it, which is why the writer has
    // to refuse.
    if (row.beside == Beside::StaleJournal || row.beside == Beside::StaleLog)
        leaveSideFileOfAnotherLibrary(destination, row.beside == Beside::StaleJournal ? u"-journal"_s : u"-wal"_s);
    // Parts made for other destinations and journals without their part are included: a run has to
    // clear them all, not only those bearing its own target's name.
    const QStringList abandoned{u".copy.Mdb.vantrel-part0"_s, u".copy.Mdb.vantrel-part0-journal"_s,
                                u".earlier.Mdb.vantrel-part2"_s, u".gone.Mdb.vantrel-part0-journal"_s};
    // Near misses of the part names: one lacks the number, one the leading dot, and the others
    // merely resemble them. Cleaning by a looser pattern would delete a user's file.
    const QStringList usersOwn{u".copy.Mdb.vantrel-part"_s, u"copy.Mdb.vantrel-part0"_s, u".notes.part1.txt"_s,
                               u"daily-0-mine.Mdb"_s};
    const QStringList &planted = row.beside == Beside::AbandonedParts  ? abandoned
                                 : row.beside == Beside::UsersOwnFiles ? usersOwn
                                                                       : QStringList();
    for (const QString &name : planted)
        QVERIFY(writeFile(folder.filePath(name), "left here " + name.toUtf8()));
    qintptr held = -1;
    const QString busyPart = folder.filePath(u".other.Mdb.vantrel-part0"_s);
    // The part is claimed through DurableFile and the handle kept until the end of the test, so
    // the backup meets a part that is in use and must leave it alone.
    if (row.beside == Beside::PartStillBeingMade) {
        QString error;
        held = DurableFile::claimNew(busyPart, &error);
        QVERIFY2(held >= 0, qPrintable(error));
    }
    // Recorded after everything has been planted, so that the listing covers the side files, the
    // parts and the claimed file.
    const QStringList before = entries(folder.path());

    ToolRun run;
    if (row.writer == Writer::Backup)
        run = runTool({u"backup"_s, source.path(), destination});
    else if (row.writer == Writer::Restore)
        run = runTool({u"restore"_s, source.path(), destination});
    else
        run = runTool({u"create"_s, destination, u"--sample"_s});

    if (!row.refusal.isEmpty()) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(row.refusal), qPrintable(run.err));
        // Names nothing new and nothing missing: the refused writer left neither a part nor a
        // half-made copy, and did not remove the side file it objected to.
        QCOMPARE(entries(folder.path()), before);
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // A good exit code is not enough: the copy must pass the integrity check and hold all 400
    // snippets of the source.
    QCOMPARE(LibraryCheck::integrityProblems(destination), QStringList());
    QCOMPARE(snippetCount(destination), 400);
    QStringList expected = QStringList(before) << u"copy.Mdb"_s;
    // Planted parts must be gone, so only the new library remains; in the other rows everything
    // from before stays and copy.Mdb joins it.
    if (row.beside == Beside::AbandonedParts)
        expected = QStringList{u"copy.Mdb"_s};
    // The listing comes sorted by name, so the expected names have to be sorted as well.
    expected.sort();
    QCOMPARE(entries(folder.path()), expected);
    // The listing shows only that the names survived; this shows that the contents did too.
    if (row.beside == Beside::UsersOwnFiles) {
        for (const QString &name : usersOwn)
            QCOMPARE(contents(folder.filePath(name)), "left here " + name.toUtf8());
    }
    DurableFile::release(held);
}

void TestArchiveSafety::killedRunsLeaveNothingForLong_data()
{
    QTest::addColumn<Killed>("killed");
    QTest::newRow("backup") << Killed::Backup;
    QTest::newRow("restore") << Killed::Restore;
    QTest::newRow("daily copy") << Killed::DailyCopy;
}

void TestArchiveSafety::killedRunsLeaveNothingForLong()
{
    QFETCH(Killed, killed);
    TestLibrary library;
    QVERIFY(library.addBulkySnippets(300, u"库"_s));
    library.close();
    const QString saved = library.folder() + u"/saved.Mdb"_s;
    // Made before the lock is taken, as this backup must run to its end. It is the file the
    // restore case reads from.
    QCOMPARE(runTool({u"backup"_s, library.path(), saved}).exitCode, 0);
    // The folder to watch for a part file. A restore over an existing library is watched in
    // backups, as the daily copy is, and not beside the library.
    const QString copies =
        killed == Killed::Backup ? library.folder() + u"/copies"_s : library.folder() + u"/backups"_s;
    QVERIFY(QDir().mkpath(copies));

    // The library's lock held elsewhere keeps the copy waiting at its first step, its part file made.
    HelperProcess locker;
    QVERIFY(locker.start({u"hold-lock"_s, library.path(), u"exclusive"_s}));
    // Waiting for this line makes sure the lock is held before the tool starts; otherwise the copy
    // could be finished before there was anything to kill.
    QVERIFY(locker.lineStartingWith(u"locked"_s));
    QProcess tool;
    HelperProcess daily;
    if (killed == Killed::DailyCopy) {
        QVERIFY(daily.start({u"daily-copy"_s, library.path()}));
        QVERIFY(daily.lineStartingWith(u"started"_s));
    } else {
        tool.start(toolPath(), killed == Killed::Backup
                                   ? QStringList{u"backup"_s, library.path(), copies + u"/copy.Mdb"_s}
                                   : QStringList{u"restore"_s, saved, library.path()});
        QVERIFY(tool.waitForStarted());
    }
    // The kill must come after the part exists, or the run would leave nothing behind and the
    // cleanup would go untested.
    QTRY_VERIFY_WITH_TIMEOUT(!partFiles(copies).isEmpty(), kPatienceMs);
    if (killed == Killed::DailyCopy) {
        daily.kill();
    } else {
        tool.kill();
        QVERIFY(tool.waitForFinished());
    }
    // The lock is given back only now that the run is dead; released earlier, it would have let
    // the copy go on and finish.
    locker.writeLine(u"go"_s);
    QVERIFY(locker.finish());
    // Confirms that the killed run did leave a part, so the empty listings further down are the
    // work of the next run.
    QVERIFY(!partFiles(copies).isEmpty());

    // The next run of the same kind finds what the killed one left, and removes it.
    if (killed == Killed::Backup) {
        QCOMPARE(runTool({u"backup"_s, library.path(), copies + u"/again.Mdb"_s}).exitCode, 0);
    } else if (killed == Killed::Restore) {
        QCOMPARE(runTool({u"restore"_s, saved, library.path()}).exitCode, 0);
    } else {
        // The daily copy has no command of its own here, so it is run in this process, and wait()
        // makes sure it is over before the folders are listed.
        DailyBackup backup(library.path());
        backup.start(QDate::currentDate());
        QVERIFY(backup.wait());
    }
    QCOMPARE(partFiles(copies), QStringList());
    // The library's own folder is checked too, since a restore replaces the file there.
    QCOMPARE(partFiles(library.folder()), QStringList());
    QCOMPARE(LibraryCheck::integrityProblems(library.path()), QStringList());
}

void TestArchiveSafety::textsTravelExactly_data()
{
    QTest::addColumn<TextCase>("text");
    QTest::newRow("U+FEFF first") << TextCase{R"("notes":"\ufeffBOM")",
                                              "\xEF\xBB\xBF"
                                              "BOM",
                                              {}};
    // The same character as raw bytes in the file, where a reader could mistake it for a byte
    // order mark and drop it.
    QTest::newRow("U+FEFF first, unescaped") << TextCase{"\"notes\":\"\xEF\xBB\xBF"
                                                         "BOM\"",
                                                         "\xEF\xBB\xBF"
                                                         "BOM",
                                                         {}};
    QTest::newRow("U+FEFF alone") << TextCase{R"("notes":"\ufeff")", "\xEF\xBB\xBF", {}};
    QTest::newRow("U+FFFE first") << TextCase{R"("notes":"\ufffeABC")",
                                              "\xEF\xBF\xBE"
                                              "ABC",
                                              {}};
    // D83D and DE00 join to U+1F600, which UTF-8 writes as the four bytes f0 9f 98 80; each half
    // encoded by itself would give six.
    QTest::newRow("a pair escaped") << TextCase{R"("notes":"\ud83d\ude00")", "\xF0\x9F\x98\x80", {}};
    // The length 5 counts a, NUL, CR, LF and b. Text cut at the NUL or with its line breaks
    // normalised would come out shorter.
    QTest::newRow("NUL and line breaks") << TextCase{R"("notes":"a\u0000\r\nb")", QByteArray("a\0\r\nb", 5), {}};
    // Decodes to c4 e3 ba c3, which is not valid UTF-8 and so can travel only in the base64 form.
    QTest::newRow("GBK bytes") << TextCase{R"("notes_base64":"xOO6ww==")", "\xC4\xE3\xBA\xC3", {}};
    QTest::newRow("a byte no UTF-8 has, amid ASCII") << TextCase{R"("notes_base64":"QalC")",
                                                                 "A\xA9"
                                                                 "B",
                                                                 {}};
    // Decodes to ed a0 80, the three-byte pattern for U+D800. UTF-8 forbids it, yet SQLite stores
    // it as it comes.
    QTest::newRow("a surrogate encoded as UTF-8") << TextCase{R"("notes_base64":"7aCA")", "\xED\xA0\x80", {}};
    QTest::newRow("half a pair, high") << TextCase{R"("notes":"a\ud800b")", {}, u"half of a surrogate pair"_s};
    QTest::newRow("half a pair, low, last") << TextCase{R"("notes":"x\udc00")", {}, u"half of a surrogate pair"_s};
    // Five characters cannot be base64: the fifth carries six bits, too few for another byte.
    QTest::newRow("base64 that is none") << TextCase{R"("notes_base64":"xOO6w")", {}, u"is not base64"_s};
    QTest::newRow("both forms") << TextCase{R"("notes":"a","notes_base64":"YQ==")", {}, u"exclude each other"_s};
}

// Import stores exactly what the file says or refuses with the line; export, show and the deletion
// backup hand back exactly what is stored, by the import or by another tool, so that a delete and an
// import restore it byte for byte.
void TestArchiveSafety::textsTravelExactly()
{
    QFETCH(TextCase, text);
    TestLibrary library;
    library.close();
    // The new library's bytes, against which a refused import is held: it must not have changed a
    // single one.
    const QByteArray empty = library.bytes();
    const QString file = library.folder() + u"/in.vantrel.jsonl"_s;
    QVERIFY(writeFile(file, exportLines(text.field)));
    ToolRun run = runTool({u"import"_s, library.path(), file});
    if (!text.refusal.isEmpty()) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"line 3: "_s) && run.err.contains(text.refusal), qPrintable(run.err));
        QCOMPARE(library.bytes(), empty);
        return;
    }
    QVERIFY2(run.exitCode == 0 && run.out.contains("Added 1 snippets and 1 categories"), qPrintable(run.err));
    QVERIFY(library.reopen());
    // Compared as spaced hex so that a failure shows the differing bytes, which might not be
    // printable.
    QCOMPARE(storedNotes(library).toHex(' '), text.stored.toHex(' '));

    // The same bytes as another tool stores them, in a second snippet.
    QVERIFY(
        library.exec(u"INSERT INTO 源码数据库 (源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注) "
                     u"VALUES ('别的工具', '文字', '', '', '', '', CAST(:notes AS TEXT))"_s,
                     {{u":notes"_s, text.stored}}));
    // Two snippets now hold the same notes, one written by the import and one by plain SQL, and
    // both take every way out below.
    const QList<QVariantList> ids = library.rows(u"SELECT ID FROM 源码数据库 ORDER BY ID"_s);
    library.close();

    const QString exported = library.folder() + u"/out.vantrel.jsonl"_s;
    QCOMPARE(runTool({u"export"_s, library.path(), u"-o"_s, exported}).exitCode, 0);
    // Its own export is found stored, byte for byte.
    run = runTool({u"import"_s, library.path(), exported});
    QVERIFY2(run.out.contains("Added 0 snippets and 0 categories; skipped 2 snippets and 1 categories"),
             run.out.constData());
    // Three files are carried on in the end: the export with both snippets and one deletion backup
    // for each of them.
    QStringList carried{exported};
    for (const QVariantList &id : ids) {
        run = runTool({u"show"_s, library.path(), id.first().toString(), u"--field"_s, u"notes"_s});
        // The output must be the notes and nothing more; even an added line break would fail.
        QCOMPARE(run.out.toHex(' '), text.stored.toHex(' '));
        DbConnection connection;
        QVERIFY(connection.ConnectAccess(library.path(), QString()));
        DeletionBackup backup(connection.database());
        QVERIFY(backup.saveSnippet(id.first().toLongLong()));
        carried << backup.lastFile();
    }
    // Each file goes into a new library, so no snippet can be skipped as already present and each
    // file has to restore the notes by itself.
    for (const QString &path : carried) {
        TestLibrary other(u"other/db.Mdb"_s);
        other.close();
        run = runTool({u"import"_s, other.path(), path});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(other.reopen());
        for (const QVariantList &notes : other.rows(u"SELECT CAST(源码备注 AS BLOB) FROM 源码数据库"_s))
            QCOMPARE(notes.first().toByteArray().toHex(' '), text.stored.toHex(' '));
    }
}

void TestArchiveSafety::importRefusesWhatATriggerAlters()
{
    TestLibrary library;
    // The trigger runs right after the import's INSERT, so the notes sent as "mine" are stored as
    // "rewritten". Only reading the row back can reveal that.
    QVERIFY(library.exec(u"CREATE TRIGGER rewrite AFTER INSERT ON 源码数据库 BEGIN "
                         u"UPDATE 源码数据库 SET 源码备注 = 'rewritten' WHERE rowid = new.rowid; END"_s));
    library.close();
    const QByteArray before = library.bytes();
    const QString file = library.folder() + u"/in.vantrel.jsonl"_s;
    QVERIFY(writeFile(file, exportLines(R"("notes":"mine")")));
    const ToolRun run = runTool({u"import"_s, library.path(), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"line 3: the field \"notes\" reads back altered"_s), qPrintable(run.err));
    // The insert had already taken place when the difference showed, so unchanged bytes mean that
    // it was undone.
    QCOMPARE(library.bytes(), before);
}

void TestArchiveSafety::cutExportIsRefused_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<QString>("reason");
    QTest::newRow("end record missing") << Cut::EndRecordMissing << u"ends before its end record"_s;
    QTest::newRow("half the lines") << Cut::HalfTheLines << u"ends before its end record"_s;
    // The end record still promises 200 snippets, but one line is gone, so the file holds 1
    // category and 199 snippets.
    QTest::newRow("a line dropped") << Cut::ALineDropped << u"the file holds 1 and 199"_s;
}

void TestArchiveSafety::cutExportIsRefused()
{
    QFETCH(Cut, cut);
    QFETCH(QString, reason);
    TestLibrary source;
    QVERIFY(source.addBulkySnippets(200, u"切"_s));
    source.close();
    const QString whole = source.folder() + u"/whole.vantrel.jsonl"_s;
    QCOMPARE(runTool({u"export"_s, source.path(), u"-o"_s, whole}).exitCode, 0);
    QList<QByteArray> lines = contents(whole).split('\n');
    // The export ends in a newline, so the split leaves an empty last piece. It is taken off here,
    // or removing the last line would remove nothing but that.
    QCOMPARE(lines.takeLast(), QByteArray());
    if (cut == Cut::EndRecordMissing)
        lines.removeLast();
    else if (cut == Cut::HalfTheLines)
        lines = lines.first(lines.size() / 2);
    else
        lines.removeAt(lines.size() / 2);
    const QString part = source.folder() + u"/cut.vantrel.jsonl"_s;
    // The final newline is put back, so the cut file does not give itself away by a broken last
    // line; the end record alone has to reveal the loss.
    QVERIFY(writeFile(part, lines.join('\n') + '\n'));

    TestLibrary target(u"target/db.Mdb"_s);
    target.close();
    const QByteArray before = target.bytes();
    const ToolRun run = runTool({u"import"_s, target.path(), part});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    // In two of the cuts many good lines come before the point where the fault shows, and none of
    // them may remain in the target.
    QCOMPARE(target.bytes(), before);
}

void TestArchiveSafety::killedExportLeavesNoFileUnderItsName()
{
    // The test needs a system that can limit the size of files a process writes, and is skipped
    // elsewhere.
    if (const auto reason = TestPlatform::missing(TestPlatform::Feature::FileSizeLimit))
        QSKIP(qPrintable(*reason));
    TestLibrary source;
    QVERIFY(source.addBulkySnippets(300, u"断"_s));
    source.close();
    QTemporaryDir folder;
    const QString target = folder.filePath(u"all.vantrel.jsonl"_s);
    // The system kills the tool at the write that passes 64 KB, halfway through the export.
    const ToolRun killed = runTool({u"export"_s, source.path(), u"-o"_s, target},
                                   {.fileSizeLimit = 64 * 1024, .past = PastTheLimit::Kills});
    // Here -1 stands for a run that was killed and gave no exit code of its own.
    QCOMPARE(killed.exitCode, -1);
    QVERIFY(!QFileInfo::exists(target));
    // The unfinished export sits under a part name, so a file with the target's name is a complete
    // one.
    QCOMPARE(partFiles(folder.path()).size(), 1);
    // The next export into that folder removes what the killed one left.
    QCOMPARE(runTool({u"export"_s, source.path(), u"-o"_s, target}).exitCode, 0);
    QCOMPARE(entries(folder.path()), QStringList{u"all.vantrel.jsonl"_s});
    TestLibrary copy(u"copy/db.Mdb"_s);
    copy.close();
    // The second export is read back in full, which shows that the earlier kill did not affect it.
    QVERIFY(runTool({u"import"_s, copy.path(), target}).out.contains("Added 300 snippets"));
}

void TestArchiveSafety::readingToolsChangeNothing_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<bool>("intact");
    QTest::newRow("check") << u"check"_s << true;
    // In this row the category table is missing, so check must fail with exit code 1 and still
    // leave the files alone.
    QTest::newRow("check of a library it refuses") << u"check"_s << false;
    QTest::newRow("backup") << u"backup"_s << true;
    QTest::newRow("export") << u"export"_s << true;
}

void TestArchiveSafety::readingToolsChangeNothing()
{
    QFETCH(QString, verb);
    QFETCH(bool, intact);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"wal.Mdb"_s);
    makeWalLibrary(path, intact);
    const QByteArray file = contents(path);
    const QByteArray log = contents(path + u"-wal"_s);
    // An empty log would make the comparison further down pass without showing anything, and
    // contents() also returns nothing for a missing file.
    QVERIFY(!log.isEmpty());
    QStringList arguments{verb, path};
    // Backup and export need a place to write. It lies in the same folder as the library, whose
    // file and log must still stay as they were.
    if (verb == u"backup"_s)
        arguments << folder.filePath(u"copy.Mdb"_s);
    if (verb == u"export"_s)
        arguments << u"-o"_s << folder.filePath(u"all.vantrel.jsonl"_s);
    const ToolRun run = runTool(arguments);
    QVERIFY2(run.exitCode == (intact ? 0 : 1), qPrintable(run.err));
    QVERIFY(contents(path) == file);
    // A reader that merged the log on closing would change both files. Other side files are not
    // compared here.
    QVERIFY(contents(path + u"-wal"_s) == log);
    if (verb == u"backup"_s)
        QCOMPARE(snippetCount(folder.filePath(u"copy.Mdb"_s)), 200);
}

void TestArchiveSafety::dryRunWritesNothing()
{
    TestLibrary source;
    QVERIFY(source.addBulkySnippets(3000, u"试"_s));
    source.close();
    const QString file = source.folder() + u"/all.vantrel.jsonl"_s;
    QCOMPARE(runTool({u"export"_s, source.path(), u"-o"_s, file}).exitCode, 0);
    TestLibrary target(u"target/db.Mdb"_s);
    target.close();
    const QByteArray before = target.bytes();
    // The time is kept along with the bytes, because a rewrite with identical contents would
    // escape a comparison of bytes alone.
    const QDateTime modified = QFileInfo(target.path()).lastModified();
    const ToolRun run = runTool({u"import"_s, target.path(), file, u"--dry-run"_s});
    // The full count shows that the dry run went through the whole file and did not stop after its
    // header.
    QVERIFY2(run.out.contains("Would add 3000 snippets and 1 categories"), run.out.constData());
    QVERIFY(target.bytes() == before);
    QCOMPARE(QFileInfo(target.path()).lastModified(), modified);
    // No journal, log or part file may remain beside the library either.
    QCOMPARE(entries(target.folder() + u"/target"_s), QStringList{u"db.Mdb"_s});
}

QTEST_GUILESS_MAIN(TestArchiveSafety)
#include "tst_archivesafety.moc"
