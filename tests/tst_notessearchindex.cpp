#include "support/TestLibrary.h"

#include "db/DbConnection.h"
#include "db/LibraryReads.h"
#include "db/NotesCandidates.h"
#include "db/QuickSearchIndex.h"
#include "db/RecordSet.h"
#include "db/Statements.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

using Hits = QList<std::pair<qint64, QString>>;

// Snippets as other tools may store them: the keyword's trigrams in code or name only (candidates
// that are no hits), both letter cases, letters LIKE does not fold, wildcards, quotes, astral
// characters, malformed UTF-8, missing notes; equal names, so that their order among themselves
// counts too.
struct Row {
    QString name;
    QByteArray code;
    QByteArray notes;
};
const QList<Row> kRows{
    {u"名1"_s, "", "踪迹Qz 在这里"},
    {u"名1"_s, "", "前面 踪迹qZ"},
    {u"名2"_s, "踪迹Qz in the code", "nothing here"},
    {u"踪迹Qz 名"_s, "", "nothing either"},
    {u"名3"_s, "", "踪迹 Qz"},
    {u"名0"_s, "", "100% sure"},
    {u"名0"_s, "", "100 percent"},
    {u"名0"_s, "", "100 and so on"},
    {u"名4"_s, "", "a_b and axb"},
    {u"名4"_s, "", "aXb and more"},
    {u"名5"_s, "", "it's 含'引号'"},
    {u"名5"_s, "", "大小写MiXeD"},
    {u"名6"_s, "", "ÄBC upper"},
    {u"名6"_s, "", "äbc lower"},
    {u"名7"_s, "", "clef 𝄞𝄞 twice"},
    {u"名7"_s, "", "\xF0\x88\xB8\xAA\xE8\xBF\xB9 overlong"},
    {u"名8"_s, "", "x\xA9yz broken"},
    {u"名8"_s, "", "行一\n行二"},
    {QString(), "", "踪迹Qz without a name"},
    {u"名9"_s, "", {}},
};

} // namespace

Q_DECLARE_METATYPE(SnippetSearch)

class TestNotesSearchIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hitsAreThoseOfTheStatement_data();
    void hitsAreThoseOfTheStatement();
    void changesBehindTheProgramsBackAreFound_data();
    void changesBehindTheProgramsBackAreFound();
    void missingOrForeignIndexFallsBackToTheScan();
    void anotherFileInTheLibrarysPlace();
    void otherShapesOfTheTable_data();
    void otherShapesOfTheTable();
    void aCommitDuringTheSearchIsNoticed();

private:
    void insert(const Row &row);
    void buildIndex();
    void connect();
    // The program's search, and whether it went through the quick search's index.
    Hits programSearch(const SnippetSearch &search, bool *throughIndex);
    // The search dialog's statement as it has always run.
    Hits plainSearch(const SnippetSearch &search);
    void compareWithIndex(const SnippetSearch &search, bool expectIndex);

    std::unique_ptr<TestLibrary> m_library;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<RecordSet> m_records;
};

namespace {

// What the reads logged while a search ran.
QStringList g_logged;
QtMessageHandler g_previousHandler = nullptr;

void recordReads(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "vantrel.db.reads") == 0)
        g_logged << message;
    else
        g_previousHandler(type, context, message);
}

Hits byId(Hits hits)
{
    std::sort(hits.begin(), hits.end());
    return hits;
}

SnippetSearch notesSearch(const QString &keyword)
{
    return SnippetSearch{std::nullopt, keyword};
}

} // namespace

void TestNotesSearchIndex::initTestCase()
{
    QLoggingCategory::setFilterRules(u"vantrel.db.reads.debug=true"_s);
    g_previousHandler = qInstallMessageHandler(recordReads);
}

void TestNotesSearchIndex::init()
{
    m_library = std::make_unique<TestLibrary>();
    QVERIFY(m_library->isValid());
    for (const Row &row : kRows)
        insert(row);
    buildIndex();
    connect();
}

void TestNotesSearchIndex::cleanup()
{
    m_records.reset();
    m_connection.reset();
    m_library.reset();
}

void TestNotesSearchIndex::insert(const Row &row)
{
    // CAST keeps the bytes as they are, malformed or not, and stores them as text.
    QVERIFY(m_library->exec(u"INSERT INTO 源码数据库(源码名称, 源码分类, 代码区域, 源码备注) "
                            u"VALUES (:name, '类', CAST(:code AS TEXT), CAST(:notes AS TEXT))"_s,
                            {{u":name"_s, row.name},
                             {u":code"_s, row.code},
                             {u":notes"_s, row.notes.isNull() ? QVariant() : QVariant(row.notes)}}));
}

void TestNotesSearchIndex::buildIndex()
{
    const std::atomic<bool> stop{false};
    QCOMPARE(QuickSearchIndex::build(m_library->path(), QuickSearchIndex::pathFor(m_library->path()), stop),
             QuickSearchIndex::BuildResult::Built);
}

void TestNotesSearchIndex::connect()
{
    m_records.reset();
    m_connection = std::make_unique<DbConnection>();
    QVERIFY(m_connection->ConnectAccess(m_library->path(), QString()));
    m_records = std::make_unique<RecordSet>();
    m_records->SetConnection(*m_connection);
}

Hits TestNotesSearchIndex::programSearch(const SnippetSearch &search, bool *throughIndex)
{
    g_logged.clear();
    Hits hits;
    LibraryReads(*m_records).searchHits(search, [&](qint64 id, const QString &name) { hits.append({id, name}); });
    *throughIndex = g_logged.filter(u"candidates of the quick search's index"_s).size() == 1;
    return hits;
}

Hits TestNotesSearchIndex::plainSearch(const SnippetSearch &search)
{
    Bindings patterns;
    if (search.nameKeyword)
        patterns.append({S::kNamePatternParam, u'%' + *search.nameKeyword + u'%'});
    if (search.notesKeyword)
        patterns.append({S::kNotesPatternParam, u'%' + *search.notesKeyword + u'%'});
    m_records->Open(S::kSnippetTable, RecordSet::Kind::Table);
    if (!m_records->Open(
            S::searchSnippets(search.nameKeyword.has_value(), search.notesKeyword.has_value(), Dialect::Sqlite),
            RecordSet::Kind::Statement, patterns))
        return {{-1, u"the statement failed"_s}};
    Hits hits;
    for (m_records->MoveFirst(); !m_records->IsEof(); m_records->MoveNext())
        hits.append({m_records->ReadInt(S::kId), m_records->ReadText(S::kSnippetName)});
    m_records->Close();
    return hits;
}

void TestNotesSearchIndex::compareWithIndex(const SnippetSearch &search, bool expectIndex)
{
    bool throughIndex = false;
    // Rows for rows, names as read; the tree puts them in its own total order, name then ID.
    QCOMPARE(byId(programSearch(search, &throughIndex)), byId(plainSearch(search)));
    QCOMPARE(throughIndex, expectIndex);
}

void TestNotesSearchIndex::hitsAreThoseOfTheStatement_data()
{
    QTest::addColumn<SnippetSearch>("search");
    QTest::addColumn<bool>("throughIndex");
    QTest::addColumn<int>("hitCount");
    const auto notes = [](const char *tag, const QString &keyword, bool throughIndex, int hitCount) {
        QTest::newRow(tag) << notesSearch(keyword) << throughIndex << hitCount;
    };
    notes("Chinese and ASCII", u"踪迹Qz"_s, true, 3);
    notes("ASCII case folded", u"踪迹QZ"_s, true, 3);
    notes("blank inside", u"踪迹 Qz"_s, true, 1);
    notes("letters LIKE does not fold", u"ÄBC"_s, true, 1);
    notes("mixed case", u"mixed"_s, true, 1);
    notes("percent after a run", u"100%"_s, true, 3);
    notes("percent inside", u"100% s"_s, true, 2);
    notes("underscore between runs", u"a_b and"_s, true, 2);
    notes("quotes", u"'引号'"_s, true, 1);
    notes("astral", u"𝄞𝄞 "_s, true, 1);
    notes("line feed", u"行一\n行"_s, true, 1);
    // SQLite reads the lone byte A9 as U+00A9, and so does the index.
    notes("after a malformed byte", u"\u00A9yz"_s, true, 1);
    notes("replacement character", u"\uFFFDyz"_s, true, 0);
    notes("not there", u"没有的"_s, true, 0);
    notes("short: the scan", u"迹Q"_s, false, 3);
    notes("runs too short: the scan", u"踪迹%Qz"_s, false, 4);
    notes("wildcards alone: the scan", u"_%"_s, false, 19);
    notes("lone surrogate: the scan", QString(QChar(0xD800)) + u"abc"_s, false, 0);
    QTest::newRow("name and notes") << SnippetSearch{u"名"_s, u"踪迹Qz"_s} << true << 2;
    QTest::newRow("name only: the scan") << SnippetSearch{u"名1"_s, std::nullopt} << false << 2;
}

// The search through the index lists what the dialog's statement lists.
void TestNotesSearchIndex::hitsAreThoseOfTheStatement()
{
    QFETCH(SnippetSearch, search);
    QFETCH(bool, throughIndex);
    QFETCH(int, hitCount);
    compareWithIndex(search, throughIndex);
    QCOMPARE(plainSearch(search).size(), hitCount);
}

void TestNotesSearchIndex::changesBehindTheProgramsBackAreFound_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("hitsAfter");
    QTest::newRow("inserted") << u"INSERT INTO 源码数据库(源码名称, 源码备注) VALUES ('新', 'new 踪迹Qz')"_s << 4;
    QTest::newRow("changed to match") << u"UPDATE 源码数据库 SET 源码备注 = '踪迹qz now' WHERE ID = 3"_s << 4;
    QTest::newRow("changed to miss") << u"UPDATE 源码数据库 SET 源码备注 = 'gone' WHERE ID = 1"_s << 2;
    QTest::newRow("deleted") << u"DELETE FROM 源码数据库 WHERE ID = 2"_s << 2;
    QTest::newRow("switched to WAL") << u"PRAGMA journal_mode = WAL"_s << 3;
}

// Another connection's commit makes the index stale: the search scans, with that commit's rows,
// until the index is built again.
void TestNotesSearchIndex::changesBehindTheProgramsBackAreFound()
{
    QFETCH(QString, change);
    QFETCH(int, hitsAfter);
    const SnippetSearch search = notesSearch(u"踪迹Qz"_s);
    compareWithIndex(search, true);
    QVERIFY(m_library->exec(change));
    compareWithIndex(search, false);
    QCOMPARE(plainSearch(search).size(), hitsAfter);
    if (change.contains(u"WAL"_s))
        return;
    buildIndex();
    compareWithIndex(search, true);
}

void TestNotesSearchIndex::missingOrForeignIndexFallsBackToTheScan()
{
    const SnippetSearch search = notesSearch(u"踪迹Qz"_s);
    const QString indexPath = QuickSearchIndex::pathFor(m_library->path());
    QVERIFY(QFile::remove(indexPath));
    compareWithIndex(search, false);
    QFile junk(indexPath);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    compareWithIndex(search, false);
    QCOMPARE(plainSearch(search).size(), 3);
}

// Another library put in place of the open one, with an index made for it: that index tells
// nothing of the file the program has open, and the program reads nothing from a replaced file.
void TestNotesSearchIndex::anotherFileInTheLibrarysPlace()
{
    TestLibrary other;
    QVERIFY(other.isValid());
    QVERIFY(other.exec(u"INSERT INTO 源码数据库(源码名称, 源码备注) VALUES ('别的', '踪迹Qz elsewhere')"_s));
    other.close();
    const std::atomic<bool> stop{false};
    QCOMPARE(QuickSearchIndex::build(other.path(), QuickSearchIndex::pathFor(m_library->path()), stop),
             QuickSearchIndex::BuildResult::Built);
    m_library->close();
    if (!QFile::remove(m_library->path()))
        QSKIP("this system does not let an open file be deleted");
    QVERIFY(QFile::rename(other.path(), m_library->path()));
    bool throughIndex = true;
    QCOMPARE(programSearch(notesSearch(u"踪迹Qz"_s), &throughIndex), Hits());
    QVERIFY(!throughIndex);
}

void TestNotesSearchIndex::otherShapesOfTheTable_data()
{
    QTest::addColumn<QStringList>("reshape");
    QTest::addColumn<bool>("throughIndex");
    QTest::newRow("without the notes index") << QStringList{u"DROP INDEX "_s + S::kNotesIndex} << true;
    // Another tool's copy of the table, where ID is an ordinary column: a seek by ID would be a scan.
    QTest::newRow("ID not the rowid") << QStringList{u"CREATE TABLE copy(ID INTEGER, 源码名称 TEXT, 源码分类 TEXT, "
                                                     u"代码区域 TEXT, 引用Api TEXT, 引用数据 TEXT, "
                                                     u"引用常量 TEXT, 源码备注 TEXT)"_s,
                                                     u"INSERT INTO copy SELECT * FROM 源码数据库"_s,
                                                     u"DROP TABLE 源码数据库"_s,
                                                     u"ALTER TABLE copy RENAME TO 源码数据库"_s}
                                      << false;
}

// The index serves any table whose ID is its rowid, and no other.
void TestNotesSearchIndex::otherShapesOfTheTable()
{
    QFETCH(QStringList, reshape);
    QFETCH(bool, throughIndex);
    m_records.reset();
    m_connection.reset();
    for (const QString &statement : reshape)
        QVERIFY(m_library->exec(statement));
    buildIndex();
    connect();
    const SnippetSearch search = notesSearch(u"踪迹Qz"_s);
    compareWithIndex(search, throughIndex);
    QCOMPARE(plainSearch(search).size(), 3);
}

// Candidates read for one state of the library are not taken for the next.
void TestNotesSearchIndex::aCommitDuringTheSearchIsNoticed()
{
    const std::optional<NotesCandidates> candidates = NotesCandidates::find(m_library->path(), u"%踪迹Qz%"_s);
    QVERIFY(candidates);
    QCOMPARE(candidates->count, 5);
    QVERIFY(candidates->libraryUnchanged(m_library->path()));
    QVERIFY(m_library->exec(u"UPDATE 源码数据库 SET 源码备注 = 'x' WHERE ID = 20"_s));
    QVERIFY(!candidates->libraryUnchanged(m_library->path()));
}

QTEST_GUILESS_MAIN(TestNotesSearchIndex)
#include "tst_notessearchindex.moc"
