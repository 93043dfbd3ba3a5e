#include "support/TestLibrary.h"

#include "db/DbConnection.h"
#include "db/LibraryReads.h"
#include "db/RecordSet.h"
#include "db/SnippetFields.h"
#include "db/Statements.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// The named reads hand over exactly the rows and texts stored, and hold no read lock while the
// caller acts on a row.
class TestLibraryReads : public QObject
{
    Q_OBJECT

public:
    enum class Read { CategoryNames, CategoryList, SnippetsOfCategory, SearchByName, SearchByNotes, SearchByBoth };
    Q_ENUM(Read)

private slots:
    void init();
    void cleanup();

    void snippetReadsEveryFieldAsStored();
    void snippetFieldReadsThatColumnOnly();
    void textsReadAsThePlainStatementReadsThem_data();
    void textsReadAsThePlainStatementReadsThem();
    void readsHandOverTheRowsMeant_data();
    void readsHandOverTheRowsMeant();
    void noReadLockWhileTheLastRowIsHandled();

private:
    // The rows a read hands over, each as "ID name" (the ID left out where a read has none).
    QStringList rowsOf(Read read);

    std::unique_ptr<TestLibrary> m_library;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<RecordSet> m_records;
};

void TestLibraryReads::init()
{
    m_library = std::make_unique<TestLibrary>();
    QVERIFY(m_library->isValid());
    m_connection = std::make_unique<DbConnection>();
    QVERIFY(m_connection->ConnectAccess(m_library->path(), QString()));
    m_records = std::make_unique<RecordSet>();
    m_records->SetConnection(*m_connection);
}

void TestLibraryReads::cleanup()
{
    m_records.reset();
    m_connection.reset();
    m_library.reset();
}

void TestLibraryReads::snippetReadsEveryFieldAsStored()
{
    Snippet stored{.name = u"名"_s,
                   .category = u"类"_s,
                   .code = u"代码\r\n\u2028 'x'"_s,
                   .dllDeclarations = u"声明"_s,
                   .dataTypes = u"类型"_s,
                   .constants = u"常量"_s,
                   .notes = u"备注 "_s};
    // Written column by column in plain SQL, so that a mix-up of columns and fields in the program shows.
    stored.id = 7;
    QVERIFY(m_library->exec(
        u"INSERT INTO 源码数据库(ID, 源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注) "
        u"VALUES (:id, :n, :c, :code, :dll, :types, :consts, :notes)"_s,
        {{u":id"_s, stored.id},
         {u":n"_s, stored.name},
         {u":c"_s, stored.category},
         {u":code"_s, stored.code},
         {u":dll"_s, stored.dllDeclarations},
         {u":types"_s, stored.dataTypes},
         {u":consts"_s, stored.constants},
         {u":notes"_s, stored.notes}}));
    m_library->addSnippet(u"别的"_s, u"类"_s, u"别的代码"_s);

    QList<Snippet> read;
    LibraryReads(*m_records).snippet(stored.id, [&read](const Snippet &snippet) { read.append(snippet); });
    QCOMPARE(read, QList<Snippet>{stored});
}

void TestLibraryReads::snippetFieldReadsThatColumnOnly()
{
    const qint64 id = m_library->addSnippet(u"名"_s, u"类"_s, u"代码"_s, {}, {}, {}, u"备注"_s);
    QStringList read;
    LibraryReads(*m_records).snippetField(id, u"源码备注"_s, [&read](const QString &text) { read.append(text); });
    QCOMPARE(read, QStringList{u"备注"_s});
}

void TestLibraryReads::textsReadAsThePlainStatementReadsThem_data()
{
    // An SQL expression for the stored value, :bytes bound to the bytes given.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");

    const QString asText = u"CAST(:bytes AS TEXT)"_s;
    QTest::newRow("Chinese and ASCII") << asText << u"代码 code\r\n\t'x'"_s.toUtf8();
    QTest::newRow("5 MB") << asText << u"中文代码 code;\n"_s.toUtf8().repeated(5 * 1024 * 1024 / 19);
    QTest::newRow("5 MB, a stray byte far inside")
        << asText << u"中文代码 code;\n"_s.toUtf8().repeated(200000) + QByteArray("\x80") + u"尾"_s.toUtf8();
    QTest::newRow("a leading byte-order mark") << asText << QByteArray("\xEF\xBB\xBFmark");
    QTest::newRow("U+FFFE and U+FFFF") << asText << QByteArray("a\xEF\xBF\xBE b\xEF\xBF\xBF");
    QTest::newRow("a nul inside") << asText << QByteArray("before\0after", 12);
    QTest::newRow("overlong slash") << asText << QByteArray("a\xC0\xAF" "b");
    QTest::newRow("lone continuation byte") << asText << QByteArray("a\x80" "b");
    QTest::newRow("cut-off sequence at the end") << asText << QByteArray("a\xE4\xB8");
    QTest::newRow("an encoded surrogate") << asText << QByteArray("a\xED\xA0\x80" "b");
    QTest::newRow("beyond U+10FFFF") << asText << QByteArray("a\xF4\x90\x80\x80" "b");
    QTest::newRow("a blob of UTF-8") << u":bytes"_s << u"二进制"_s.toUtf8();
    QTest::newRow("a blob with U+FFFE") << u":bytes"_s << QByteArray("\xEF\xBF\xBE");
    QTest::newRow("a blob, malformed") << u":bytes"_s << QByteArray("\xFF\xFE");
    QTest::newRow("an integer") << u"-9223372036854775808"_s << QByteArray();
    QTest::newRow("a real") << u"1e300"_s << QByteArray();
    QTest::newRow("no value") << u"NULL"_s << QByteArray();
    QTest::newRow("empty") << u"''"_s << QByteArray();
}

void TestLibraryReads::textsReadAsThePlainStatementReadsThem()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);

    const qint64 id = m_library->addSnippet(u"名"_s, u"类"_s, u"代码"_s, {}, {}, {}, u"备注"_s);
    // Read once, so that the program has seen the row before another tool changes it.
    LibraryReads(*m_records).snippetField(id, Statements::kCode, [](const QString &) {});
    QVERIFY(
        m_library->exec(u"UPDATE 源码数据库 SET 代码区域 = %1, 源码备注 = %1 WHERE ID = :id"_s.arg(value),
                        bytes.isNull() ? Bindings{{u":id"_s, id}} : Bindings{{u":id"_s, id}, {u":bytes"_s, bytes}}));

    // What the plain statements give, straight through the record set.
    QVERIFY(m_records->Open(Statements::selectSnippetById(), RecordSet::Kind::Statement, {{Statements::kIdParam, id}}));
    QVERIFY(!m_records->IsEof());
    Snippet plain;
    plain.id = m_records->ReadInt(Statements::kId);
    for (const SnippetField &field : snippetFields())
        plain.*field.member = m_records->ReadText(field.column);
    m_records->Close();

    QList<Snippet> whole;
    LibraryReads(*m_records).snippet(id, [&whole](const Snippet &snippet) { whole.append(snippet); });
    QCOMPARE(whole.size(), 1);
    QCOMPARE(whole.first().code.size(), plain.code.size());
    QVERIFY(whole.first() == plain);
    QStringList fields;
    LibraryReads(*m_records).snippetField(id, Statements::kNotes, [&fields](const QString &text) {
        fields.append(text);
    });
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields.first().size(), plain.notes.size());
    QVERIFY(fields.first() == plain.notes);
}

QStringList TestLibraryReads::rowsOf(Read read)
{
    QStringList rows;
    const auto idAndName = [&rows](qint64 id, const QString &name) { rows.append(u"%1 %2"_s.arg(id).arg(name)); };
    LibraryReads reads(*m_records);
    switch (read) {
    case Read::CategoryNames: reads.categoryNames([&rows](const QString &name) { rows.append(name); }); break;
    case Read::CategoryList:
        reads.categoryList([&](const Category &category) { idAndName(category.id, category.name); });
        break;
    case Read::SnippetsOfCategory: reads.snippetsOfCategory(u"甲"_s, idAndName); break;
    case Read::SearchByName: reads.searchHits({.nameKeyword = u"a_"_s, .notesKeyword = {}}, idAndName); break;
    case Read::SearchByNotes: reads.searchHits({.nameKeyword = {}, .notesKeyword = u"记"_s}, idAndName); break;
    case Read::SearchByBoth: reads.searchHits({.nameKeyword = u"a"_s, .notesKeyword = u"记"_s}, idAndName); break;
    }
    rows.sort();
    return rows;
}

void TestLibraryReads::readsHandOverTheRowsMeant_data()
{
    QTest::addColumn<Read>("read");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("category names") << Read::CategoryNames << QStringList{u"乙"_s, u"甲"_s, u"甲 "_s};
    QTest::newRow("category list") << Read::CategoryList << QStringList{u"1 甲"_s, u"2 甲 "_s, u"3 乙"_s};
    // Byte for byte: the category with a trailing blank is another one.
    QTest::newRow("snippets of a category") << Read::SnippetsOfCategory << QStringList{u"1 ab"_s, u"3 c"_s};
    // The keyword goes in as typed: _ matches any one character.
    QTest::newRow("search by name") << Read::SearchByName << QStringList{u"1 ab"_s, u"2 ax"_s};
    QTest::newRow("search by notes") << Read::SearchByNotes << QStringList{u"2 ax"_s, u"3 c"_s};
    QTest::newRow("search by both") << Read::SearchByBoth << QStringList{u"2 ax"_s};
}

void TestLibraryReads::readsHandOverTheRowsMeant()
{
    QFETCH(Read, read);
    QFETCH(QStringList, expected);
    m_library->addCategory(u"甲"_s);
    m_library->addCategory(u"甲 "_s);
    m_library->addCategory(u"乙"_s);
    m_library->addSnippet(u"ab"_s, u"甲"_s);
    m_library->addSnippet(u"ax"_s, u"甲 "_s, {}, {}, {}, {}, u"笔记"_s);
    m_library->addSnippet(u"c"_s, u"甲"_s, {}, {}, {}, {}, u"记下"_s);

    QCOMPARE(rowsOf(read), expected);
}

void TestLibraryReads::noReadLockWhileTheLastRowIsHandled()
{
    m_library->addSnippet(u"一"_s, u"分类"_s);
    QVERIFY(m_library->exec(u"PRAGMA busy_timeout = 0"_s));
    bool committed = false;
    LibraryReads(*m_records).snippetsOfCategory(u"分类"_s, [&](qint64, const QString &) {
        // Another process writing at once, while the handler still works on the row.
        committed = m_library->tryExec(u"BEGIN IMMEDIATE"_s) &&
                    m_library->tryExec(u"INSERT INTO 分类名称(名称分类) VALUES ('写入')"_s) &&
                    m_library->tryExec(u"COMMIT"_s);
        if (!committed)
            QVERIFY(m_library->exec(u"ROLLBACK"_s));
    });
    QVERIFY(committed);
}

QTEST_GUILESS_MAIN(TestLibraryReads)
#include "tst_libraryreads.moc"
