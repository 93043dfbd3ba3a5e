// vantrel-db import-access run as a user runs it, on the Access files of tests/fixtures/access: each
// sound file gives exactly its EXPECTED.jsonl, in a file library and (VANTREL_TEST_SERVER=1) on a
// server; each damaged one is refused with its cause and the library left as it was.

#include "support/TestLibrary.h"
#include "support/ToolRun.h"

#include "tools/ReaderLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Long enough for libmdb to read every sound fixture many times over, short enough that the test
// does not wait long on the file that makes libmdb loop.
constexpr int kTimeLimitSeconds = 5;

QString fixture(const QString &relativePath)
{
    return QDir(QString::fromUtf8(VANTREL_ACCESS_FIXTURES)).filePath(relativePath);
}

// The rows of an export, each as one canonical line (keys in order), sorted: the rows as a multiset.
// The header is left out, so that only what the library holds is compared.
QStringList rowsOf(const QByteArray &exported)
{
    QStringList rows;
    for (const QByteArray &line : exported.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString kind = object.value(u"kind"_s).toString();
        if (kind == u"category"_s || kind == u"snippet"_s)
            rows.append(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    rows.sort();
    return rows;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList importAccess(const QString &library, const QString &accessFile, const QStringList &options = {})
{
    return QStringList{u"import-access"_s, library, accessFile, u"--time-limit"_s, QString::number(kTimeLimitSeconds)} +
           options;
}

// What the library holds, by the tool's own export.
QByteArray exportOf(const QString &library)
{
    return runTool({u"export"_s, library}).out;
}

// A copy of a fixture with one page set to zeros.
QString withPageZeroed(const QTemporaryDir &folder, const QString &relativePath, qint64 page, qint64 pageSize)
{
    QByteArray bytes = fileBytes(fixture(relativePath));
    bytes.replace(page * pageSize, pageSize, QByteArray(pageSize, '\0'));
    const QString path = folder.filePath(u"page%1-zeroed-%2"_s.arg(page).arg(QFileInfo(relativePath).fileName()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The Jet 3 fixture with its header naming code page 1252 instead of 936. The code page sits in the
// part of the header that Jet masks with a fixed key stream, so flipping the bits of the stored bytes
// flips the same bits of the value.
QString withWrongCodePage(const QTemporaryDir &folder)
{
    QByteArray bytes = fileBytes(fixture(u"patched/vantrel_jet3.mdb"_s));
    constexpr int kCodePageOffset = 0x3c;
    const quint16 flip = 936 ^ 1252;
    bytes[kCodePageOffset] = char(bytes[kCodePageOffset] ^ (flip & 0xff));
    bytes[kCodePageOffset + 1] = char(bytes[kCodePageOffset + 1] ^ (flip >> 8));
    const QString path = folder.filePath(u"cp1252.mdb"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

class TestAccessImport : public QObject
{
    Q_OBJECT

private slots:
    void importsExactly_data();
    void importsExactly();
    void secondImportAddsNothing();
    void dryRunChangesNothing();
    void makesTheLibraryFileWhenMissing();
    void damagedFileIsRefused_data();
    void damagedFileIsRefused();
    void shortTableIsTakenOnlyWhenAccepted_data();
    void shortTableIsTakenOnlyWhenAccepted();
    void wrongCodePageIsOverridden();
    void environmentNeverReachesTheReader();
    void readerRunsUnderItsLimits();
    void badOptionsAreUsageErrors_data();
    void badOptionsAreUsageErrors();

private:
    QTemporaryDir m_crafted;
};

void TestAccessImport::importsExactly_data()
{
    QTest::addColumn<QString>("accessFile");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("counts");
    for (const auto &[file, counts] : {std::pair{u"vantrel_jet4.mdb"_s, QByteArray("7 snippets and 4 categories")},
                                       std::pair{u"vantrel_ace.accdb"_s, QByteArray("7 snippets and 4 categories")},
                                       std::pair{u"vantrel_jet3.mdb"_s, QByteArray("5 snippets and 4 categories")}}) {
        const QString base = file.section(u'.', 0, 0);
        QTest::newRow(qPrintable(file)) << fixture(u"patched/"_s + file)
                                        << fixture(u"patched/%1.EXPECTED.jsonl"_s.arg(base)) << counts;
    }
}

void TestAccessImport::importsExactly()
{
    QFETCH(QString, accessFile);
    QFETCH(QString, expected);
    QFETCH(QByteArray, counts);
    const QByteArray accessBefore = fileBytes(accessFile);
    TestLibrary library;
    QVERIFY(library.isValid());

    const ToolRun run = runTool(importAccess(library.argument(), accessFile));
    if (TestLibrary::onServer() && accessFile.endsWith(u".accdb"_s)) {
        // One of its texts holds U+0000, which a PostgreSQL text cannot: the whole file is refused,
        // naming the snippet, rather than stored with that text altered.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"the text 引用常量 of the snippet \"制表符与空字符\""_s) &&
                     run.err.contains(u"U+0000"_s) && run.err.contains(u"nothing was imported"_s),
                 qPrintable(run.err));
        QVERIFY(rowsOf(exportOf(library.argument())).isEmpty());
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.startsWith("Added " + counts), run.out.constData());
    const QStringList stored = rowsOf(exportOf(library.argument()));
    QCOMPARE(stored.size(), rowsOf(fileBytes(expected)).size());
    QCOMPARE(stored, rowsOf(fileBytes(expected)));
    QCOMPARE(fileBytes(accessFile), accessBefore);
}

void TestAccessImport::secondImportAddsNothing()
{
    TestLibrary library;
    QVERIFY(library.isValid());
    const QString accessFile = fixture(u"patched/vantrel_jet4.mdb"_s);
    QCOMPARE(runTool(importAccess(library.argument(), accessFile)).exitCode, 0);
    const QByteArray first = exportOf(library.argument());
    const ToolRun again = runTool(importAccess(library.argument(), accessFile));
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QCOMPARE(again.out, QByteArray("Added 0 snippets and 0 categories; skipped 7 snippets and 4 categories already "
                                   "stored\n"));
    QCOMPARE(exportOf(library.argument()), first);
}

void TestAccessImport::dryRunChangesNothing()
{
    TestLibrary library;
    QVERIFY(library.isValid());
    library.addCategory(u"网络通信"_s);
    const QByteArray before = exportOf(library.argument());
    library.close();
    const QByteArray bytesBefore = TestLibrary::onServer() ? QByteArray() : library.bytes();

    const ToolRun run =
        runTool(importAccess(library.argument(), fixture(u"patched/vantrel_jet4.mdb"_s), {u"--dry-run"_s}));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QByteArray("Would add 7 snippets and 3 categories; skipped 0 snippets and 1 categories already "
                                 "stored\n"));
    QCOMPARE(exportOf(library.argument()), before);
    if (!TestLibrary::onServer()) {
        QCOMPARE(library.bytes(), bytesBefore);
        QCOMPARE(QDir(library.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"db.Mdb"_s});
    }
}

void TestAccessImport::makesTheLibraryFileWhenMissing()
{
    if (TestLibrary::onServer())
        QSKIP("a library file is made only for a path");
    QTemporaryDir folder;
    const QString path = folder.filePath(u"新 库.Mdb"_s);
    const QString accessFile = fixture(u"patched/vantrel_ace.accdb"_s);

    const ToolRun dry = runTool(importAccess(path, accessFile, {u"--dry-run"_s}));
    QVERIFY2(dry.exitCode == 0, qPrintable(dry.err));
    QVERIFY(dry.out.startsWith("Would add 7 snippets and 4 categories"));
    QVERIFY(QDir(folder.path()).isEmpty());

    const ToolRun run = runTool(importAccess(path, accessFile));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"新 库.Mdb"_s});
    QCOMPARE(rowsOf(exportOf(path)), rowsOf(fileBytes(fixture(u"patched/vantrel_ace.EXPECTED.jsonl"_s))));

    // A refused file leaves no new library behind.
    const QString other = folder.filePath(u"other.Mdb"_s);
    QCOMPARE(runTool(importAccess(other, fixture(u"damaged/zeroed_data_page.mdb"_s))).exitCode, 1);
    QVERIFY(!QFileInfo::exists(other));
}

void TestAccessImport::damagedFileIsRefused_data()
{
    QTest::addColumn<QString>("accessFile");
    QTest::addColumn<QString>("cause");
    QTest::newRow("empty") << fixture(u"damaged/empty.mdb"_s) << u"is empty"_s;
    QTest::newRow("cut in a page") << fixture(u"damaged/cut_mid_page.mdb"_s)
                                   << u"not a whole number of its 4096-byte pages"_s;
    QTest::newRow("cut at a page") << fixture(u"damaged/cut_page_boundary.mdb"_s)
                                   << u"table 分类名称 holds 4 rows by its own count, but 0 could be read"_s;
    QTest::newRow("zeroed data page") << fixture(u"damaged/zeroed_data_page.mdb"_s)
                                      << u"table 源码数据库 holds 7 rows by its own count, but 0 could be read"_s;
    QTest::newRow("libmdb loops") << fixture(u"damaged/props_len0_hang.accdb"_s)
                                  << u"reading stopped after %1 s"_s.arg(kTimeLimitSeconds);
    QTest::newRow("libmdb overruns") << fixture(u"damaged/props_len7ffffff0_overread.mdb"_s)
                                     << u"the reader broke off"_s;
    // Page 34 is the third of the six pages that hold the long memo of snippet 3.
    QTest::newRow("memo page zeroed") << withPageZeroed(m_crafted, u"patched/vantrel_jet4.mdb"_s, 34, 4096)
                                      << u"table 源码数据库, row 3 (ID 3), column 代码区域: page 34, which should hold "
                                         u"its bytes, is no page of long values"_s;
    QTest::newRow("no Access file") << fixture(u"patched/vantrel_jet4.EXPECTED.jsonl"_s)
                                    << u"is not an Access database"_s;
    QTest::newRow("other tables") << fixture(u"unmodified/testUnicodeCompV2003.mdb"_s)
                                  << u"the file has no table 分类名称"_s;
}

void TestAccessImport::damagedFileIsRefused()
{
    QFETCH(QString, accessFile);
    QFETCH(QString, cause);
    TestLibrary library;
    QVERIFY(library.isValid());
    library.addCategory(u"已有"_s);
    const QByteArray before = exportOf(library.argument());
    library.close();
    const QByteArray bytesBefore = TestLibrary::onServer() ? QByteArray() : library.bytes();

    const ToolRun run = runTool(importAccess(library.argument(), accessFile));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(cause) && run.err.contains(accessFile) && run.err.contains(u"nothing was imported"_s),
             qPrintable(run.err));
    QCOMPARE(exportOf(library.argument()), before);
    if (!TestLibrary::onServer())
        QCOMPARE(library.bytes(), bytesBefore);
}

void TestAccessImport::shortTableIsTakenOnlyWhenAccepted_data()
{
    QTest::addColumn<QString>("accessFile");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QByteArray>("counts");
    QTest::newRow("categories gone") << fixture(u"damaged/cut_page_boundary.mdb"_s)
                                     << u"table 分类名称 holds 4 rows by its own count, but 0 could be read"_s
                                     << QByteArray("Added 7 snippets and 0 categories");
    QTest::newRow("snippets gone") << fixture(u"damaged/zeroed_data_page.mdb"_s)
                                   << u"table 源码数据库 holds 7 rows by its own count, but 0 could be read"_s
                                   << QByteArray("Added 0 snippets and 4 categories");
}

// What could be read is imported, exactly, and the shortfall is told.
void TestAccessImport::shortTableIsTakenOnlyWhenAccepted()
{
    QFETCH(QString, accessFile);
    QFETCH(QString, note);
    QFETCH(QByteArray, counts);
    TestLibrary library;
    QVERIFY(library.isValid());
    const ToolRun run = runTool(importAccess(library.argument(), accessFile, {u"--accept-short"_s}));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains(note + u", as --accept-short allows"_s), qPrintable(run.err));
    QVERIFY2(run.out.startsWith(counts), run.out.constData());
    const QStringList expected = rowsOf(fileBytes(fixture(u"patched/vantrel_jet4.EXPECTED.jsonl"_s)));
    const QStringList stored = rowsOf(exportOf(library.argument()));
    QVERIFY(!stored.isEmpty());
    for (const QString &row : stored)
        QVERIFY2(expected.contains(row), qPrintable(row));
}

void TestAccessImport::wrongCodePageIsOverridden()
{
    QTemporaryDir folder;
    const QString accessFile = withWrongCodePage(folder);
    QVERIFY(!accessFile.isEmpty());
    TestLibrary library;
    QVERIFY(library.isValid());

    // Read as code page 1252, the Chinese names of the tables are not found.
    const ToolRun wrong = runTool(importAccess(library.argument(), accessFile));
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains(u"no table"_s), qPrintable(wrong.err));

    const ToolRun right = runTool(importAccess(library.argument(), accessFile, {u"--jet3-codepage"_s, u"936"_s}));
    QVERIFY2(right.exitCode == 0, qPrintable(right.err));
    QCOMPARE(rowsOf(exportOf(library.argument())),
             rowsOf(fileBytes(fixture(u"patched/vantrel_jet3.EXPECTED.jsonl"_s))));
}

// libmdb takes the code page of Jet 3 texts, the charset of every name and its debug output from the
// environment; the user's own settings must not change what is imported.
void TestAccessImport::environmentNeverReachesTheReader()
{
    TestLibrary library;
    QVERIFY(library.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"MDB_JET3_CHARSET"_s, u"CP1252"_s);
    environment.insert(u"MDBICONV"_s, u"ISO-8859-1"_s);
    const ToolRun run =
        runTool(importAccess(library.argument(), fixture(u"patched/vantrel_jet3.mdb"_s)), {.environment = environment});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(rowsOf(exportOf(library.argument())),
             rowsOf(fileBytes(fixture(u"patched/vantrel_jet3.EXPECTED.jsonl"_s))));
}

// The limits as the child process sees them, asked of the shell's own ulimit.
void TestAccessImport::readerRunsUnderItsLimits()
{
    QProcess shell;
    ReaderLimits::apply(shell, qint64(512) << 20, 7);
    shell.start(u"/bin/sh"_s, {u"-c"_s, u"ulimit -v; ulimit -t; ulimit -c"_s});
    QVERIFY(shell.waitForFinished(10000));
    const QByteArray memory = ReaderLimits::limitsMemory() ? QByteArray::number(512 * 1024) : QByteArray("unlimited");
    QCOMPARE(shell.readAllStandardOutput(), memory + "\n7\n0\n");
}

void TestAccessImport::badOptionsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("problem");
    QTest::newRow("code page not a number") << QStringList{u"--jet3-codepage"_s, u"gbk"_s} << u"--jet3-codepage"_s;
    QTest::newRow("code page 0") << QStringList{u"--jet3-codepage"_s, u"0"_s} << u"--jet3-codepage"_s;
    QTest::newRow("no time") << QStringList{u"--time-limit"_s, u"0"_s} << u"--time-limit"_s;
    QTest::newRow("more than a day") << QStringList{u"--time-limit"_s, u"86401"_s} << u"--time-limit"_s;
}

// Refused before anything is read or made.
void TestAccessImport::badOptionsAreUsageErrors()
{
    QFETCH(QStringList, options);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    const ToolRun run =
        runTool(QStringList{u"import-access"_s, folder.filePath(u"new.Mdb"_s), fixture(u"patched/vantrel_jet3.mdb"_s)} +
                options);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(problem), qPrintable(run.err));
    QVERIFY(QDir(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestAccessImport)
#include "tst_accessimport.moc"
