#include "support/TestLibrary.h"
#include "support/TestPlatform.h"

#include "db/DbConnection.h"
#include "db/LibraryChanges.h"
#include "db/LibraryReads.h"
#include "db/RecordSet.h"
#include "db/SnippetFields.h"
#include "db/Statements.h"

#include <QFile>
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
    void listingsReadAsThePlainStatementReadsThem_data();
    void listingsReadAsThePlainStatementReadsThem();
    void rowsVersionTellsEveryChange();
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
    QTest::newRow("overlong slash") << asText
                                    << QByteArray("a\xC0\xAF"
                                                  "b");
    QTest::newRow("lone continuation byte") << asText
                                            << QByteArray("a\x80"
                                                          "b");
    QTest::newRow("cut-off sequence at the end") << asText << QByteArray("a\xE4\xB8");
    QTest::newRow("an encoded surrogate") << asText
                                          << QByteArray("a\xED\xA0\x80"
                                                        "b");
    QTest::newRow("beyond U+10FFFF") << asText
                                     << QByteArray("a\xF4\x90\x80\x80"
                                                   "b");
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

void TestLibraryReads::listingsReadAsThePlainStatementReadsThem_data()
{
    // An SQL expression for a stored name, :bytes bound to the bytes given, and the stored bytes of
    // the category it is filed under.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("categoryBytes");

    const QString asText = u"CAST(:bytes AS TEXT)"_s;
    const QByteArray category = u"甲"_s.toUtf8();
    QTest::newRow("Chinese and ASCII") << asText << u"代码 a'b"_s.toUtf8() << category;
    QTest::newRow("a leading byte-order mark") << asText << QByteArray("\xEF\xBB\xBFmark") << category;
    QTest::newRow("U+FFFE and U+FFFF") << asText << QByteArray("a\xEF\xBF\xBE b\xEF\xBF\xBF") << category;
    QTest::newRow("a nul inside") << asText << QByteArray("before\0after", 12) << category;
    QTest::newRow("lone continuation byte") << asText
                                            << QByteArray("a\x80"
                                                          "b")
                                            << category;
    QTest::newRow("cut-off sequence at the end") << asText << QByteArray("a\xE4\xB8") << category;
    QTest::newRow("an encoded surrogate") << asText
                                          << QByteArray("a\xED\xA0\x80"
                                                        "b")
                                          << category;
    QTest::newRow("a blob of UTF-8") << u":bytes"_s << u"二进制"_s.toUtf8() << category;
    QTest::newRow("a blob, malformed") << u":bytes"_s << QByteArray("\xFF\xFE") << category;
    QTest::newRow("an integer") << u"-9223372036854775808"_s << QByteArray() << category;
    QTest::newRow("a real") << u"0.1"_s << QByteArray() << category;
    QTest::newRow("no value") << u"NULL"_s << QByteArray() << category;
    QTest::newRow("empty") << u"''"_s << QByteArray() << category;
    // The category as the tree holds it, bound as the record set binds it.
    QTest::newRow("a category with a byte-order mark") << u"'名'"_s << QByteArray() << QByteArray("\xEF\xBB\xBF甲");
    QTest::newRow("a category with a stray byte") << u"'名'"_s << QByteArray() << QByteArray("\x80甲");
    QTest::newRow("a category with an encoded surrogate") << u"'名'"_s << QByteArray() << QByteArray("\xED\xA0\x80");
    QTest::newRow("the empty category") << u"'名'"_s << QByteArray() << QByteArray("");
}

// The listings read a file's rows their own way: what they hand over, in the order handed over, is
// what the plain statements give through the record set, after another program changed the rows.
void TestLibraryReads::listingsReadAsThePlainStatementReadsThem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, categoryBytes);

    const Bindings stored{{u":c"_s, categoryBytes}};
    QVERIFY(m_library->exec(u"INSERT INTO 分类名称(名称分类) VALUES (CAST(:c AS TEXT))"_s, stored));
    for (const QString &other : {u"乙"_s, u"甲乙"_s, u"a"_s, u"名"_s}) {
        QVERIFY(m_library->exec(
            u"INSERT INTO 源码数据库(源码名称, 源码分类, 源码备注) VALUES (:n, CAST(:c AS TEXT), '记')"_s,
            stored + Bindings{{u":n"_s, other}}));
    }
    m_library->addSnippet(u"别处"_s, u"丙"_s, {}, {}, {}, {}, u"记"_s);
    const qint64 id = m_library->value(u"SELECT ID FROM 源码数据库 WHERE 源码名称 = '名'"_s).toLongLong();
    // The category as the program reads it, and its tree holds it.
    QStringList categories;
    LibraryReads(*m_records).categoryNames([&categories](const QString &category) { categories.append(category); });
    QCOMPARE(categories.size(), 1);
    const QString category = categories.first();
    const auto listed = [this](const std::function<void(LibraryReads &, const LibraryReads::OnIdAndName &)> &read) {
        QList<std::pair<qint64, QString>> rows;
        LibraryReads reads(*m_records);
        read(reads, [&rows](qint64 rowId, const QString &rowName) { rows.append({rowId, rowName}); });
        return rows;
    };
    const auto plain = [this](const QString &statement, const Bindings &values) {
        QList<std::pair<qint64, QString>> rows;
        if (!m_records->Open(statement, RecordSet::Kind::Statement, values))
            return rows;
        for (; !m_records->IsEof(); m_records->MoveNext())
            rows.append({m_records->ReadInt(Statements::kId), m_records->ReadText(Statements::kSnippetName)});
        m_records->Close();
        return rows;
    };
    const auto ofCategory = [&category](LibraryReads &reads, const LibraryReads::OnIdAndName &onRow) {
        reads.snippetsOfCategory(category, onRow);
    };
    // A category whose bytes do not read back as stored lists nothing, either way.
    const bool readsBack = category.toUtf8() == categoryBytes;
    QCOMPARE(listed(ofCategory).size(), readsBack ? 4 : 0);

    // Another program renames the snippet, gives another one the largest ID there is, and removes one.
    QVERIFY(
        m_library->exec(u"UPDATE 源码数据库 SET 源码名称 = %1 WHERE ID = :id"_s.arg(name),
                        bytes.isNull() ? Bindings{{u":id"_s, id}} : Bindings{{u":id"_s, id}, {u":bytes"_s, bytes}}));
    QVERIFY(m_library->exec(u"UPDATE 源码数据库 SET ID = 9223372036854775807 WHERE 源码名称 = '甲乙'"_s));
    QVERIFY(m_library->exec(u"DELETE FROM 源码数据库 WHERE 源码名称 = 'a'"_s));

    const QList<std::pair<qint64, QString>> inCategory = listed(ofCategory);
    QCOMPARE(inCategory.size(), readsBack ? 3 : 0);
    QCOMPARE(inCategory,
             plain(Statements::selectSnippetsOfCategory(Dialect::Sqlite), {{Statements::kCategoryParam, category}}));
    const QList<SnippetSearch> searches{{.nameKeyword = QString(), .notesKeyword = {}},
                                        {.nameKeyword = {}, .notesKeyword = u"记"_s},
                                        {.nameKeyword = u"乙"_s, .notesKeyword = u"记"_s}};
    for (const SnippetSearch &search : searches) {
        Bindings patterns;
        if (search.nameKeyword)
            patterns.append({Statements::kNamePatternParam, u'%' + *search.nameKeyword + u'%'});
        if (search.notesKeyword)
            patterns.append({Statements::kNotesPatternParam, u'%' + *search.notesKeyword + u'%'});
        const QList<std::pair<qint64, QString>> hits =
            listed([&search](LibraryReads &reads, const LibraryReads::OnIdAndName &onRow) {
                reads.searchHits(search, onRow);
            });
        QCOMPARE(hits, plain(Statements::searchSnippets(search.nameKeyword.has_value(), search.notesKeyword.has_value(),
                                                        Dialect::Sqlite),
                             patterns));
        QVERIFY(!hits.isEmpty());
    }
}

// A listing may be served again without a read only while nothing can have changed its rows.
void TestLibraryReads::rowsVersionTellsEveryChange()
{
    m_library->addCategory(u"甲"_s);
    const qint64 id = m_library->addSnippet(u"名"_s, u"甲"_s);
    LibraryReads reads(*m_records);
    const std::optional<QString> first = reads.rowsVersion();
    QVERIFY(first.has_value());
    QCOMPARE(reads.rowsVersion(), first);
    const auto changes = [&reads](const std::optional<QString> &before) {
        const std::optional<QString> after = reads.rowsVersion();
        return after.has_value() && after != before;
    };

    // Another program's change, a change of the schema, and this program's own change.
    QVERIFY(m_library->exec(u"UPDATE 源码数据库 SET 源码名称 = '改' WHERE ID = :id"_s, {{u":id"_s, id}}));
    QVERIFY(changes(first));
    std::optional<QString> before = reads.rowsVersion();
    QVERIFY(m_library->exec(u"CREATE INDEX 新索引 ON 源码数据库(源码备注)"_s));
    QVERIFY(changes(before));
    before = reads.rowsVersion();
    Snippet added;
    added.name = u"新"_s;
    added.category = u"甲"_s;
    QVERIFY(LibraryChanges(*m_records).storeSnippet(added));
    QVERIFY(changes(before));

    // Another opening of the same file tells nothing of this one's.
    before = reads.rowsVersion();
    m_records->Close();
    m_connection = std::make_unique<DbConnection>();
    QVERIFY(m_connection->ConnectAccess(m_library->path(), QString()));
    m_records->SetConnection(*m_connection);
    QVERIFY(changes(before));

    // A library file replaced under the program has no version.
    if (const std::optional<QString> reason = TestPlatform::missing(TestPlatform::Feature::ReplacingOpenFiles))
        QSKIP(qPrintable(*reason));
    const QString path = m_library->path();
    m_library->close();
    QVERIFY(QFile::copy(path, path + u".copy"_s));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + u".copy"_s, path));
    QVERIFY(!reads.rowsVersion().has_value());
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
