/*
 * Checks RecordSet on a SQLite library that is created anew for every test. Two connections look
 * at the same database: the record set works through m_connection, while m_library seeds rows,
 * takes locks and reads back what was really stored. Reading goes Open, MoveFirst, then ReadText
 * or ReadInt and MoveNext until IsEof. Writing goes Open on a table, AddNew, WriteText for each
 * column, then Update, and a step refused along the way must leave no row behind.
 */
#include "support/TestLibrary.h"

#include "db/DbConnection.h"
#include "db/RecordSet.h"
#include "db/Statements.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using Kind = RecordSet::Kind;
namespace S = Statements;

namespace {

// The values of one column over all rows, read as the read pattern reads them.
QVariantList readLoop(RecordSet &records, const QString &column, bool asInt = false)
{
    // MoveFirst makes the result independent of where the cursor stood, so a caller may count,
    // step or loop beforehand. A source without rows is at its end at once and gives an empty
    // list. With asInt the list holds ints, which compare equal to the IDs that addCategory
    // returns; otherwise it holds strings.
    QVariantList values;
    records.MoveFirst();
    while (!records.IsEof()) {
        values << (asInt ? QVariant(records.ReadInt(column)) : QVariant(records.ReadText(column)));
        records.MoveNext();
    }
    return values;
}

} // namespace

// Each test gets its own library, connection and record set from init(), so row counts and IDs
// start afresh and no test depends on the one before it.
class TestRecordSet : public QObject
{
    Q_OBJECT

public:
    // How far the record set has got when another writer steps in. RowsCounted and
    // OnFirstOfTwoRows both stand on the first row; they differ in that RecordCount has already
    // taken in both rows, after which no lock may remain.
    enum class LockState { LoopEnded, RowsCounted, TableLoopEnded, OnFirstOfTwoRows };
    Q_ENUM(LockState)

private slots:
    void init();
    void cleanup();

    void setOptionsTakesOnlyTheEmptyText();
    void boundValuesMatchExactly_data();
    void boundValuesMatchExactly();
    void insertKeepsTextsByteForByte_data();
    void insertKeepsTextsByteForByte();
    void refusedWriteSavesNothing_data();
    void refusedWriteSavesNothing();
    void refusedUpdateLeavesNoRow_data();
    void refusedUpdateLeavesNoRow();
    void failedOpenReadsAsNoRows_data();
    void failedOpenReadsAsNoRows();
    void openReplacesPreviousSource();
    void openDropsPendingRow();
    void moveFirstStartsOver();
    void recordCountKeepsRowsToRead();
    void nullAndMissingColumnsReadEmpty();
    void changeStatementsReportSuccess();
    void idsAreDistinctAndNeverReused();
    void noReadLockOnceRowsArePassed_data();
    void noReadLockOnceRowsArePassed();

private:
    // Declared in order of dependence, so that even without cleanup() the record set would be
    // destroyed before its connection, and the connection before the library.
    std::unique_ptr<TestLibrary> m_library;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<RecordSet> m_records;
};

// The library has to exist before the connection can open its path, and the record set needs that
// connection before any Open. A failed check here makes Qt Test skip the test function, so the
// tests can use the three members without testing them for null.
void TestRecordSet::init()
{
    m_library = std::make_unique<TestLibrary>();
    QVERIFY(m_library->isValid());
    m_connection = std::make_unique<DbConnection>();
    QVERIFY(m_connection->ConnectAccess(m_library->path(), QString()));
    m_records = std::make_unique<RecordSet>();
    QVERIFY(m_records->SetOptions(QString()));
    m_records->SetConnection(*m_connection);
}

// The reverse of init(): the record set lets go of its connection first, and the connection closes
// before the library it has open goes away.
void TestRecordSet::cleanup()
{
    m_records.reset();
    m_connection.reset();
    m_library.reset();
}

// A refused option text must not spoil the record set: the Open after it still works and finds the
// row.
void TestRecordSet::setOptionsTakesOnlyTheEmptyText()
{
    m_library->addCategory(u"网络"_s);
    QVERIFY(!m_records->SetOptions(u"cache"_s));
    QVERIFY(m_records->Open(S::kSelectCategories, Kind::Statement));
    QCOMPARE(readLoop(*m_records, S::kCategoryName), QVariantList{u"网络"_s});
}

// The neighbours are texts that a looser comparison would take for the value. A pattern match
// would find axb for a_b and 1000 for 100%, one that ignores case would find A_B, and a quote
// spliced into the SQL text would end the literal early.
void TestRecordSet::boundValuesMatchExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("neighbours");
    QTest::newRow("quote") << u"it's"_s << QStringList{u"its"_s, u"it"_s, u"it''s"_s};
    QTest::newRow("quotes closing the text") << u"x' OR '1'='1"_s << QStringList{u"x"_s, u"1"_s};
    QTest::newRow("percent") << u"100%"_s << QStringList{u"100"_s, u"1000"_s, u"100%%"_s};
    QTest::newRow("underscore") << u"a_b"_s << QStringList{u"axb"_s, u"a_bc"_s, u"A_B"_s};
    QTest::newRow("double quote and backslash") << u"\"引号\" \\n"_s << QStringList{u"引号"_s, u"\"引号\" \n"_s};
    // A null QString has to match as an empty text. Bound as SQL NULL it would find nothing, since
    // a comparison with NULL is never true.
    QTest::newRow("empty") << QString() << QStringList{u" "_s, u"%"_s};
}

// The value serves as both name and category, so one snippet tests the lookup by ID, the lookup by
// category and the delete by category.
void TestRecordSet::boundValuesMatchExactly()
{
    QFETCH(QString, value);
    QFETCH(QStringList, neighbours);
    const int id = m_library->addSnippet(value, value, u"代码"_s);
    for (const QString &neighbour : neighbours)
        m_library->addSnippet(neighbour, neighbour);

    m_records->Open(S::kSnippetTable, Kind::Table);
    QVERIFY(m_records->Open(S::selectSnippetById(), Kind::Statement, {{S::kIdParam, id}}));
    QCOMPARE(readLoop(*m_records, S::kSnippetName), QVariantList{value});
    QVERIFY(
        m_records->Open(S::selectSnippetsOfCategory(Dialect::Sqlite), Kind::Statement, {{S::kCategoryParam, value}}));
    QCOMPARE(readLoop(*m_records, S::kSnippetName), QVariantList{value});

    QVERIFY(
        m_records->Open(S::deleteSnippetsOfCategory(Dialect::Sqlite), Kind::Statement, {{S::kCategoryParam, value}}));
    // Only the snippet with the exact value may be gone. For "quote" four snippets go in, the
    // value and three neighbours, and three must be left.
    QCOMPARE(m_library->value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), neighbours.size());
}

// Each list holds seven texts, which the test hands out by position to the columns after the ID. A
// new column in snippetColumns() needs another text in every list.
void TestRecordSet::insertKeepsTextsByteForByte_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("multi-line") << QStringList{u"多行"_s,           u"文件操作"_s, u"Sub A()\r\n\tB\r\nEnd Sub\r\n"_s,
                                               u"line1\nline2\n"_s, u"\r"_s,       u"\n\n"_s,
                                               u"备注\r\n第二行"_s};
    // The _s literals take their length from the literal and not from a terminator, so u"a\0b"_s
    // really has three characters.
    QTest::newRow("NUL characters") << QStringList{u"a\0b"_s,  u"\0"_s,      u"x\0y\0\0z"_s, u"\0\0"_s,
                                                   u"end\0"_s, u"\0start"_s, u"中\0文"_s};
    // Surrogate pairs, joined emoji, a zero-width space with a byte order mark, and right-to-left
    // text: a step that normalised, trimmed or split the text would change the bytes.
    QTest::newRow("emoji and scripts") << QStringList{u"😀 表情"_s,       u"👩‍💻"_s, u"𠀀𪚥 café ñ"_s, u"Ω≈ç√"_s,
                                                      u"\u200b\ufeff"_s, u"עברית"_s,       u"🇨🇳"_s};
    // Null strings must arrive as texts of length zero; the typeof check in the test would report
    // null for a stored NULL.
    QTest::newRow("empty texts") << QStringList{u"空"_s,   QString(), QString(), QString(),
                                                QString(), QString(), QString()};
    // The long text has 5,242,880 characters of three UTF-8 bytes each, so 15,728,640 bytes are
    // stored.
    QTest::newRow("5 MB code") << QStringList{u"大"_s,   u"大"_s, QString(5 * 1024 * 1024, u'码'), u"a"_s, QString(),
                                              QString(), u"z"_s};
}

// Checks the stored bytes through the library's connection before reading through the record set,
// so an error made in writing and undone in reading would still show. The library holds just this
// one snippet, which is why the queries need no condition.
void TestRecordSet::insertKeepsTextsByteForByte()
{
    QFETCH(QStringList, texts);
    // Leaves out the first column, the ID, which the table assigns itself.
    const QStringList columns = S::snippetColumns().mid(1);

    m_records->Open(S::kSnippetTable, Kind::Table);
    m_records->AddNew();
    for (qsizetype i = 0; i < columns.size(); ++i)
        QVERIFY(m_records->WriteText(columns.at(i), texts.at(i)));
    QVERIFY(m_records->Update());

    // Stored as a text holding the UTF-8 of each value, every byte of it, and read back the same.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // typeof tells an empty text from NULL, and the cast to BLOB lets hex() cover bytes behind
        // a NUL: "a\0b" must give 610062. arg() fills both %1 with the same column, and toUpper()
        // matches the capital digits of SQLite's hex().
        const QString stored = u"SELECT typeof(\"%1\"), hex(CAST(\"%1\" AS BLOB)) FROM 源码数据库"_s.arg(columns.at(i));
        const QVariantList expected{u"text"_s, QString::fromLatin1(texts.at(i).toUtf8().toHex().toUpper())};
        QCOMPARE(m_library->rows(stored), QList<QVariantList>{expected});
    }
    m_records->Open(S::kSnippetTable, Kind::Table);
    QVERIFY(m_records->Open(S::selectSnippetById(), Kind::Statement,
                            {{S::kIdParam, m_library->value(u"SELECT ID FROM 源码数据库"_s)}}));
    // A successful Open already stands on the first row, so it can be read without MoveFirst.
    QVERIFY(!m_records->IsEof());
    QVERIFY(m_records->ReadInt(S::kId) > 0);
    for (qsizetype i = 0; i < columns.size(); ++i)
        QCOMPARE(m_records->ReadText(columns.at(i)), texts.at(i));
    m_records->MoveNext();
    QVERIFY(m_records->IsEof());
}

// Four reasons for WriteText to refuse: a column the table lacks, no row begun, a source that is a
// statement, and a table that does not exist.
void TestRecordSet::refusedWriteSavesNothing_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("addNew");
    QTest::addColumn<QString>("column");
    QTest::newRow("unknown column") << S::kCategoryTable << Kind::Table << true << u"名称"_s;
    QTest::newRow("no AddNew") << S::kCategoryTable << Kind::Table << false << S::kCategoryName;
    QTest::newRow("statement source") << S::kSelectCategories << Kind::Statement << true << S::kCategoryName;
    QTest::newRow("missing table") << u"分类"_s << Kind::Table << true << S::kCategoryName;
}

void TestRecordSet::refusedWriteSavesNothing()
{
    QFETCH(QString, opened);
    QFETCH(Kind, kind);
    QFETCH(bool, addNew);
    QFETCH(QString, column);
    // The result is left unchecked because it differs by row: the missing table cannot be opened,
    // while the other sources can. The refusal under test is that of WriteText.
    m_records->Open(opened, kind);
    if (addNew)
        m_records->AddNew();
    QVERIFY(!m_records->WriteText(column, u"值"_s));
    // The chain stops here: no Update, and the next Open drops whatever was started.
    m_records->Open(S::kCategoryTable, Kind::Table);
    QVERIFY(!m_records->Update());
    QCOMPARE(m_library->value(u"SELECT count(*) FROM 分类名称"_s).toInt(), 0);
}

// Here the database refuses, not the record set: WriteText succeeds and the error comes with
// Update. The fixture statement runs before Open, beforeUpdate between WriteText and Update.
void TestRecordSet::refusedUpdateLeavesNoRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("beforeUpdate");
    QTest::newRow("CHECK constraint") << u"受限"_s
                                      << u"CREATE TABLE 受限(ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                         u"名称分类 TEXT CHECK(名称分类 <> '禁止'))"_s
                                      << QString();
    QTest::newRow("trigger") << S::kCategoryTable
                             << u"CREATE TRIGGER 拒绝 BEFORE INSERT ON 分类名称 WHEN NEW.名称分类 = '禁止' "
                                u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s
                             << QString();
    // The library's connection takes the lock only after Open and WriteText have succeeded, so
    // that Update is the step that meets it.
    QTest::newRow("locked by another connection") << S::kCategoryTable << QString() << u"BEGIN EXCLUSIVE"_s;
}

void TestRecordSet::refusedUpdateLeavesNoRow()
{
    QFETCH(QString, table);
    QFETCH(QString, fixture);
    QFETCH(QString, beforeUpdate);
    if (!fixture.isEmpty())
        QVERIFY(m_library->exec(fixture));

    QVERIFY(m_records->Open(table, Kind::Table));
    m_records->AddNew();
    QVERIFY(m_records->WriteText(S::kCategoryName, u"禁止"_s));
    if (!beforeUpdate.isEmpty())
        QVERIFY(m_library->exec(beforeUpdate));
    QVERIFY(!m_records->Update());
    // Trying again must fail as well and must not slip the refused row in.
    QVERIFY(!m_records->Update());
    // The lock has to go before the record set can write its last row below.
    if (!beforeUpdate.isEmpty())
        QVERIFY(m_library->exec(u"ROLLBACK"_s));

    QCOMPARE(m_library->value(u"SELECT count(*) FROM \"%1\""_s.arg(table)).toInt(), 0);
    // The table itself still takes rows.
    m_records->AddNew();
    // The CHECK and the trigger single out 禁止, so 允许 passes both.
    QVERIFY(m_records->WriteText(S::kCategoryName, u"允许"_s));
    QVERIFY(m_records->Update());
}

void TestRecordSet::failedOpenReadsAsNoRows_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Bindings>("values");
    QTest::addColumn<bool>("connected");
    QTest::newRow("syntax error") << u"SELEC * FROM 分类名称"_s << Kind::Statement << Bindings{} << true;
    QTest::newRow("unknown table") << u"SELECT * FROM 分类"_s << Kind::Statement << Bindings{} << true;
    // The parameter is bound properly, which leaves the unknown column as the reason for the
    // failure.
    QTest::newRow("unknown column") << u"SELECT * FROM 分类名称 WHERE 名称 = :name"_s << Kind::Statement
                                    << Bindings{{S::kNameParam, u"x"_s}} << true;
    QTest::newRow("missing table") << u"分类"_s << Kind::Table << Bindings{} << true;
    QTest::newRow("connection closed") << S::kSelectCategories << Kind::Statement << Bindings{} << false;
}

void TestRecordSet::failedOpenReadsAsNoRows()
{
    QFETCH(QString, source);
    QFETCH(Kind, kind);
    QFETCH(Bindings, values);
    QFETCH(bool, connected);
    m_library->addCategory(u"系统"_s);
    m_library->addSnippet(u"x"_s, u"系统"_s);
    // Starts from a source that has a row. A failed Open that kept the previous rows would then be
    // caught by IsEof and RecordCount.
    QVERIFY(m_records->Open(S::kSelectCategories, Kind::Statement));
    QVERIFY(!m_records->IsEof());
    if (!connected)
        m_connection->Close();

    QVERIFY(!m_records->Open(source, kind, values));
    // The second pass repeats the checks after MoveFirst and MoveNext, which must neither fail on
    // a record set without rows nor bring old ones back.
    for (int step = 0; step < 2; ++step) {
        QVERIFY(m_records->IsEof());
        QCOMPARE(m_records->RecordCount(), 0);
        QCOMPARE(m_records->ReadText(S::kCategoryName), QString());
        QCOMPARE(m_records->ReadInt(S::kId), 0);
        m_records->MoveFirst();
        m_records->MoveNext();
    }
}

void TestRecordSet::openReplacesPreviousSource()
{
    for (const QString &name : {u"网络"_s, u"数学"_s, u"系统"_s})
        m_library->addCategory(name);
    m_library->addSnippet(u"b"_s, u"数学"_s);
    m_library->addSnippet(u"a"_s, u"数学"_s);
    m_library->addSnippet(u"c"_s, u"网络"_s);

    QVERIFY(m_records->Open(S::kSelectCategories, Kind::Statement));
    m_records->MoveFirst();
    QCOMPARE(m_records->ReadText(S::kCategoryName), u"网络"_s);
    QVERIFY(m_records->Open(S::selectSnippetsOfCategory(Dialect::Sqlite), Kind::Statement,
                            {{S::kCategoryParam, u"数学"_s}}));
    // The snippets have no such column, so the empty text also shows that the category read before
    // has not lingered.
    QCOMPARE(m_records->ReadText(S::kCategoryName), QString());
    // Added as b then a, returned as a then b: the statement sorts by name. The snippet c of the
    // other category stays out.
    QCOMPARE(readLoop(*m_records, S::kSnippetName), (QVariantList{u"a"_s, u"b"_s}));

    QVERIFY(m_records->Open(S::kSelectCategories, Kind::Statement));
    m_records->Close();
    QVERIFY(m_records->IsEof());
    QCOMPARE(m_records->RecordCount(), 0);
}

// A row begun with AddNew belongs to the Open before it. Opening again, even the same table, drops
// the row, and WriteText is refused until the next AddNew.
void TestRecordSet::openDropsPendingRow()
{
    for (const Kind next : {Kind::Table, Kind::Statement}) {
        m_records->Open(S::kCategoryTable, Kind::Table);
        m_records->AddNew();
        QVERIFY(m_records->WriteText(S::kCategoryName, u"未保存"_s));
        m_records->Open(next == Kind::Table ? S::kCategoryTable : S::kSelectCategories, next);
        QVERIFY(!m_records->WriteText(S::kCategoryName, u"再写"_s));
        QVERIFY(!m_records->Update());
    }
    QCOMPARE(m_library->value(u"SELECT count(*) FROM 分类名称"_s).toInt(), 0);
}

void TestRecordSet::moveFirstStartsOver()
{
    for (const QString &name : {u"一"_s, u"二"_s, u"三"_s})
        m_library->addCategory(name);
    for (const Kind kind : {Kind::Table, Kind::Statement}) {
        m_records->Open(kind == Kind::Table ? S::kCategoryTable : S::kSelectCategories, kind);
        QCOMPARE(readLoop(*m_records, S::kCategoryName), (QVariantList{u"一"_s, u"二"_s, u"三"_s}));
        // The first loop has left the cursor at the end; without a restart by MoveFirst this one
        // would return nothing.
        QCOMPARE(readLoop(*m_records, S::kCategoryName), (QVariantList{u"一"_s, u"二"_s, u"三"_s}));
    }
}

void TestRecordSet::recordCountKeepsRowsToRead()
{
    m_records->Open(S::kSelectCategories, Kind::Statement);
    m_records->MoveFirst();
    QCOMPARE(m_records->RecordCount(), 0);

    const int first = m_library->addCategory(u"甲"_s);
    const int second = m_library->addCategory(u"乙"_s);
    const int third = m_library->addCategory(u"丙"_s);
    m_records->Open(S::kCategoryTable, Kind::Table);
    QCOMPARE(m_records->RecordCount(), 3);
    m_records->Open(S::kSelectCategories, Kind::Statement);
    m_records->MoveFirst();
    m_records->MoveNext();
    // The count is that of the whole result, not of the rows still ahead: it is 3 on the second
    // row and 3 again after the loop has reached the end.
    QCOMPARE(m_records->RecordCount(), 3);
    QCOMPARE(readLoop(*m_records, S::kId, true), (QVariantList{first, second, third}));
    QCOMPARE(m_records->RecordCount(), 3);
}

void TestRecordSet::nullAndMissingColumnsReadEmpty()
{
    QVERIFY(m_library->exec(u"INSERT INTO 源码数据库(源码名称) VALUES ('空值')"_s));
    QVERIFY(m_records->Open(S::selectSnippetById(), Kind::Statement,
                            {{S::kIdParam, m_library->value(u"SELECT ID FROM 源码数据库"_s)}}));
    QVERIFY(!m_records->IsEof());
    QVERIFY(m_records->ReadInt(S::kId) > 0);
    QCOMPARE(m_records->ReadText(S::kSnippetName), u"空值"_s);
    // mid(2) skips the ID and the name, the two columns that have a value in this row.
    for (const QString &column : S::snippetColumns().mid(2))
        QCOMPARE(m_records->ReadText(column), QString());
    // A column that the result lacks reads as an empty text or 0, just as a NULL does, so a
    // misspelt column name raises no error.
    QCOMPARE(m_records->ReadText(u"不存在"_s), QString());
    QCOMPARE(m_records->ReadInt(u"不存在"_s), 0);
}

void TestRecordSet::changeStatementsReportSuccess()
{
    const int kept = m_library->addCategory(u"旧名"_s);
    m_library->addSnippet(u"s"_s, u"旧名"_s);
    const int before = m_library->value(u"SELECT count(*) FROM 源码数据库"_s).toInt();

    // No row has this ID. True means that the statement ran, not that it changed something, so
    // callers cannot learn from it whether a row was hit.
    QVERIFY(m_records->Open(S::deleteSnippet(), Kind::Statement, {{S::kIdParam, 999}}));
    // A change statement yields no rows to read.
    QVERIFY(m_records->IsEof());
    QVERIFY(m_records->Open(S::deleteCategory(), Kind::Statement, {{S::kIdParam, 999}}));
    QCOMPARE(m_library->value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), before);
    QCOMPARE(m_library->value(u"SELECT count(*) FROM 分类名称"_s).toInt(), 1);

    QVERIFY(m_records->Open(S::renameCategory(), Kind::Statement, {{S::kNameParam, u"新'名"_s}, {S::kIdParam, kept}}));
    const QString renamed = u"SELECT 名称分类 FROM 分类名称 WHERE ID = :id"_s;
    QCOMPARE(m_library->value(renamed, {{S::kIdParam, kept}}).toString(), u"新'名"_s);
}

void TestRecordSet::idsAreDistinctAndNeverReused()
{
    // The usual way to add a row: the && keeps Update from running once WriteText has refused.
    const auto add = [this](const QString &name) {
        m_records->Open(S::kCategoryTable, Kind::Table);
        m_records->AddNew();
        return m_records->WriteText(S::kCategoryName, name) && m_records->Update();
    };
    QVERIFY(add(u"同名"_s));
    QVERIFY(add(u"同名"_s));
    m_records->Open(S::kSelectCategories, Kind::Statement);
    const QVariantList ids = readLoop(*m_records, S::kId, true);
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids.at(0) != ids.at(1));

    // Deleting the newest row must not free its ID for the next one.
    const int newest = std::max(ids.at(0).toInt(), ids.at(1).toInt());
    QVERIFY(m_records->Open(S::deleteCategory(), Kind::Statement, {{S::kIdParam, newest}}));
    QVERIFY(add(u"后来"_s));
    m_records->Open(S::kSelectCategories, Kind::Statement);
    // If the two rows got 1 and 2, the next must get 3. A plain SQLite row ID would be the largest
    // one present plus one, and so 2 again. Taking last() relies on the statement listing rows in
    // ID order.
    QCOMPARE(readLoop(*m_records, S::kId, true).last().toInt(), newest + 1);
}

void TestRecordSet::noReadLockOnceRowsArePassed_data()
{
    QTest::addColumn<LockState>("state");
    QTest::addColumn<bool>("writable");
    QTest::newRow("statement loop ended") << LockState::LoopEnded << true;
    QTest::newRow("rows counted") << LockState::RowsCounted << true;
    QTest::newRow("table loop ended") << LockState::TableLoopEnded << true;
    // Shows that the check sees a held lock.
    QTest::newRow("first of two rows") << LockState::OnFirstOfTwoRows << false;
}

// Brings the record set into one of the states, then lets the library's connection try to write.
// Two snippets are needed so that standing on the first leaves another row to come.
void TestRecordSet::noReadLockOnceRowsArePassed()
{
    QFETCH(LockState, state);
    QFETCH(bool, writable);
    m_library->addSnippet(u"一"_s, u"分类"_s, u"x"_s);
    m_library->addSnippet(u"二"_s, u"分类"_s, u"y"_s);

    switch (state) {
    case LockState::LoopEnded:
        m_records->Open(S::selectSnippetsOfCategory(Dialect::Sqlite), Kind::Statement,
                        {{S::kCategoryParam, u"分类"_s}});
        QCOMPARE(readLoop(*m_records, S::kCode).size(), 2);
        break;
    case LockState::RowsCounted:
        m_records->Open(S::kSelectCategories, Kind::Statement);
        m_records->Open(S::searchSnippets(true, false, Dialect::Sqlite), Kind::Statement,
                        {{S::kNamePatternParam, u"%"_s}});
        m_records->MoveFirst();
        QCOMPARE(m_records->RecordCount(), 2);
        break;
    case LockState::TableLoopEnded:
        m_records->Open(S::kSnippetTable, Kind::Table);
        QCOMPARE(readLoop(*m_records, S::kCode).size(), 2);
        break;
    case LockState::OnFirstOfTwoRows:
        m_records->Open(S::selectSnippetsOfCategory(Dialect::Sqlite), Kind::Statement,
                        {{S::kCategoryParam, u"分类"_s}});
        m_records->MoveFirst();
        QVERIFY(!m_records->IsEof());
        break;
    }

    // Another process writing at once, without waiting for locks.
    QVERIFY(m_library->exec(u"PRAGMA busy_timeout = 0"_s));
    // All three steps must succeed. BEGIN IMMEDIATE can get through beside a reader and the
    // refusal come only at COMMIT, so the first step alone would prove little.
    const bool committed = m_library->tryExec(u"BEGIN IMMEDIATE"_s) &&
                           m_library->tryExec(u"INSERT INTO 分类名称(名称分类) VALUES ('写入')"_s) &&
                           m_library->tryExec(u"COMMIT"_s);
    // ROLLBACK fails in SQLite when no transaction is open, so this also requires that BEGIN
    // IMMEDIATE went through and a later step was refused.
    if (!committed)
        QVERIFY(m_library->exec(u"ROLLBACK"_s));
    QCOMPARE(committed, writable);
}

// No widgets are used, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
