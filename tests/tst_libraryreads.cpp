#include "support/TestLibrary.h"

#include "db/DbConnection.h"
#include "db/LibraryReads.h"
#include "db/RecordSet.h"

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
