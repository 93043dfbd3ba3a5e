#include "support/TestLibrary.h"

#include "db/DbConnection.h"
#include "db/LikePrefilter.h"
#include "db/NotesIndex.h"
#include "db/SnippetsByName.h"
#include "db/RecordSet.h"
#include "db/Statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

// What a hit is to the search: the ID and the name, in the order listed.
using Hits = QList<std::pair<qint64, QString>>;

// Notes as other tools may store them, bytes and all: wildcards and quotes, both letter cases,
// empty and missing notes, and malformed UTF-8 that SQLite's LIKE reads as ordinary characters.
const QList<QByteArray> kNotes{
    "踪迹Qz 在这里",
    "踪迹qZ",
    "踪迹",
    "迹踪",
    "QZ",
    "q z",
    "100%",
    "100 percent",
    "a_b",
    "axb",
    "it's",
    "含'引号'",
    "大小写MiXeD",
    "mixed",
    "",
    "\xF0\x88\xB8\xAA\xE8\xBF\xB9 overlong",
    "x\xA9y",
    "\xEF\xBF\xBE noncharacter",
    "\xED\xA0\x80 surrogate",
    "\xEF\xBF\xBD replacement",
    "tab\there",
    "行一\n行二",
};

struct Finalize {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Another tool's connection: SQLite as it comes, no function or setting of the program's.
class OtherTool
{
public:
    explicit OtherTool(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qWarning() << "cannot open" << path << sqlite3_errmsg(m_db);
        sqlite3_busy_timeout(m_db, DbConnection::kBusyTimeoutMs);
    }
    ~OtherTool() { sqlite3_close(m_db); }
    OtherTool(const OtherTool &) = delete;
    OtherTool &operator=(const OtherTool &) = delete;

    // A row with these bytes as notes; null notes when notes is null.
    bool insert(const QString &name, const QByteArray &notes)
    {
        const Statement statement(
            prepare(S::insertRow(S::kSnippetTable, {S::kSnippetName, S::kNotes}, Dialect::Sqlite)));
        if (!statement)
            return false;
        const QByteArray nameBytes = name.toUtf8();
        sqlite3_bind_text(statement.get(), 1, nameBytes.constData(), int(nameBytes.size()), SQLITE_TRANSIENT);
        if (notes.isNull())
            sqlite3_bind_null(statement.get(), 2);
        else
            sqlite3_bind_text(statement.get(), 2, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
        return sqlite3_step(statement.get()) == SQLITE_DONE;
    }

    bool remove(qint64 id)
    {
        const Statement statement(prepare(S::deleteSnippet()));
        if (!statement)
            return false;
        sqlite3_bind_int64(statement.get(), 1, id);
        return sqlite3_step(statement.get()) == SQLITE_DONE && sqlite3_changes(m_db) == 1;
    }

    // The notes search as written, LIKE alone, by name ascending.
    Hits notesSearch(const QByteArray &pattern)
    {
        const Statement statement(prepare(S::searchNotesThroughNameIndex()));
        if (!statement)
            return {{-1, u"prepare failed"_s}};
        sqlite3_bind_text(statement.get(), 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        Hits hits;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
            hits.append({sqlite3_column_int64(statement.get(), 0),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 1)))});
        }
        if (step != SQLITE_DONE)
            hits.append({-1, QString::fromUtf8(sqlite3_errmsg(m_db))});
        return hits;
    }

    // What LIKE itself says of one text.
    bool like(const QByteArray &text, const QByteArray &pattern)
    {
        const QByteArray sql = "SELECT ?1 LIKE ?2";
        sqlite3_stmt *raw = nullptr;
        sqlite3_prepare_v2(m_db, sql.constData(), -1, &raw, nullptr);
        const Statement statement(raw);
        sqlite3_bind_text(raw, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(raw, 2, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        return sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_int(raw, 0) == 1;
    }

    bool run(const QString &sql)
    {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
            qWarning() << "cannot prepare" << sql << sqlite3_errmsg(m_db);
            sqlite3_finalize(statement);
            return nullptr;
        }
        return statement;
    }

    sqlite3 *m_db = nullptr;
};

enum class Library { WithNotesIndex, WithoutNotesIndex };

} // namespace

Q_DECLARE_METATYPE(Library)

namespace {

// Bytes as a reader can take them in a row name or a failure message: well-formed, printable
// UTF-8 as it is, a backslash doubled, a tab and a line feed as \t and \n, any other character
// as \uXXXX, and every byte of a malformed sequence as \xNN.
QByteArray readable(const QByteArray &bytes)
{
    QByteArray shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = uchar(bytes[i]);
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        const QByteArray sequence = bytes.mid(i, qMax<qsizetype>(length, 1));
        const QString decoded = QString::fromUtf8(sequence);
        if (length == 0 || sequence.size() < length || decoded.toUtf8() != sequence ||
            (decoded.contains(QChar::ReplacementCharacter) && sequence != "\xEF\xBF\xBD")) {
            shown += "\\x" + QByteArray::number(lead, 16).rightJustified(2, '0').toUpper();
            ++i;
            continue;
        }
        if (sequence == "\\")
            shown += "\\\\";
        else if (sequence == "\t")
            shown += "\\t";
        else if (sequence == "\n")
            shown += "\\n";
        else if (decoded.size() == 1 && !decoded.front().isPrint())
            shown += "\\u" + QByteArray::number(decoded.front().unicode(), 16).rightJustified(4, '0').toUpper();
        else
            shown += sequence;
        i += length;
    }
    return shown;
}

Hits inListingOrder(const Hits &hits)
{
    SnippetsByName names;
    for (const auto &[id, name] : hits)
        names.add(id, name);
    names.sort();
    Hits ordered;
    for (qsizetype i = 0; i < names.size(); ++i)
        ordered.append({names.at(i).id, names.at(i).name});
    return ordered;
}

} // namespace

class TestNotesSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filterPassesEveryText_data();
    void filterPassesEveryText();
    void hitsAreThoseOfLike_data();
    void hitsAreThoseOfLike();
    void nameAndNotesTogether();
    void readsTheNotesIndexAlone();

private:
    void fill();
    Hits programSearch(const QString &keyword);

    std::unique_ptr<TestLibrary> m_library;
    std::unique_ptr<OtherTool> m_other;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<RecordSet> m_records;
};

void TestNotesSearch::init()
{
    m_library = std::make_unique<TestLibrary>();
    QVERIFY(m_library->isValid());
    m_other = std::make_unique<OtherTool>(m_library->path());
}

void TestNotesSearch::cleanup()
{
    m_records.reset();
    m_connection.reset();
    m_other.reset();
    m_library.reset();
}

void TestNotesSearch::fill()
{
    // Equal names too, so that their order among themselves is compared as well.
    QVERIFY(m_other->run(u"BEGIN"_s));
    int n = 0;
    for (const QByteArray &notes : kNotes) {
        QVERIFY(m_other->insert(u"名%1"_s.arg(n % 7), notes));
        ++n;
    }
    QVERIFY(m_other->insert(u"无备注"_s, QByteArray()));
    QVERIFY(m_other->insert(QString(), "踪迹 without a name"));
    QVERIFY(m_other->run(u"COMMIT"_s));
}

Hits TestNotesSearch::programSearch(const QString &keyword)
{
    m_records->Open(S::kSnippetTable, RecordSet::Kind::Table);
    if (!m_records->Open(S::searchSnippets(false, true, Dialect::Sqlite), RecordSet::Kind::Statement,
                         {{S::kNotesPatternParam, u'%' + keyword + u'%'}}))
        return {{-1, u"the search failed"_s}};
    Hits hits;
    for (m_records->MoveFirst(); !m_records->IsEof(); m_records->MoveNext())
        hits.append({m_records->ReadInt(S::kId), m_records->ReadText(S::kSnippetName)});
    return hits;
}

// The patterns the search makes: the keyword between two %, the keyword unchanged.
const QStringList kKeywords{
    u"踪迹Qz"_s, u"踪迹"_s,     u"qz"_s,     u"Q"_s,     u"%"_s,    u"_"_s,      u"100%"_s,
    u"a_b"_s,    u"'"_s,        u"'引号'"_s, u"mixed"_s, u"迹"_s,   u"\u00A9"_s, u"\uFFFD"_s,
    u"\t"_s,     u"行一\n行"_s, u""_s,       u"踪_Qz"_s, u"没有"_s,
};

void TestNotesSearch::filterPassesEveryText_data()
{
    QTest::addColumn<QString>("keyword");
    for (const QString &keyword : kKeywords)
        QTest::newRow(readable((u'%' + keyword + u'%').toUtf8()).constData()) << keyword;
}

// The filter may only refuse what LIKE refuses, for every text, malformed ones included.
void TestNotesSearch::filterPassesEveryText()
{
    QFETCH(QString, keyword);
    const QByteArray pattern = (u'%' + keyword + u'%').toUtf8();
    const LikePrefilter filter(pattern);
    int refused = 0;
    for (const QByteArray &text : kNotes) {
        if (m_other->like(text, pattern))
            QVERIFY2(filter.mayMatch(text),
                     ("the filter refused \"" + readable(text) + "\", which LIKE '" + readable(pattern) + "' matches")
                         .constData());
        else
            refused += filter.mayMatch(text) ? 0 : 1;
    }
    // It spares LIKE some work wherever the pattern has a run of three bytes or more.
    if (pattern.size() >= 5 && !pattern.contains('_'))
        QVERIFY2(refused > 0, ("the filter let every text through to LIKE '" + readable(pattern) + "'").constData());
}

void TestNotesSearch::hitsAreThoseOfLike_data()
{
    QTest::addColumn<Library>("library");
    QTest::addColumn<QString>("keyword");
    for (const Library library : {Library::WithNotesIndex, Library::WithoutNotesIndex}) {
        for (const QString &keyword : kKeywords) {
            const QByteArray tag = (library == Library::WithNotesIndex ? "with the notes index, " : "without it, ") +
                                   readable((u'%' + keyword + u'%').toUtf8());
            QTest::newRow(tag.constData()) << library << keyword;
        }
    }
}

// Exactly the rows of the LIKE statement as another tool runs it; also
// after that tool inserted and deleted rows while the program held the library open.
void TestNotesSearch::hitsAreThoseOfLike()
{
    QFETCH(Library, library);
    QFETCH(QString, keyword);
    fill();
    if (library == Library::WithoutNotesIndex)
        QVERIFY(m_other->run(u"DROP INDEX "_s + S::kNotesIndex));
    m_connection = std::make_unique<DbConnection>();
    QVERIFY(m_connection->ConnectAccess(m_library->path(), QString()));
    QCOMPARE(NotesIndex::isPresent(*m_connection), library == Library::WithNotesIndex);
    m_records = std::make_unique<RecordSet>();
    m_records->SetConnection(*m_connection);

    const QByteArray pattern = (u'%' + keyword + u'%').toUtf8();
    // The program lists the hits in its own name order, whatever order SQLite reads them in.
    const auto compareBothWays = [&] {
        QCOMPARE(inListingOrder(programSearch(keyword)), inListingOrder(m_other->notesSearch(pattern)));
    };
    compareBothWays();
    if (QTest::currentTestFailed())
        return;

    // Behind the program's back: rows that match and rows that do not come and go.
    QVERIFY(m_other->insert(u"名3"_s, "later 踪迹Qz"));
    QVERIFY(m_other->insert(u"名0"_s, "later 100%_'x'"));
    QVERIFY(m_other->insert(u"后来"_s, QByteArray()));
    QVERIFY(m_other->remove(1));
    QVERIFY(m_other->remove(5));
    compareBothWays();
}

// The two clauses together give what each gives, the rows both hold.
void TestNotesSearch::nameAndNotesTogether()
{
    fill();
    m_connection = std::make_unique<DbConnection>();
    QVERIFY(m_connection->ConnectAccess(m_library->path(), QString()));
    m_records = std::make_unique<RecordSet>();
    m_records->SetConnection(*m_connection);
    const auto search = [&](bool byName, bool byNotes, const Bindings &patterns) {
        m_records->Open(S::kSnippetTable, RecordSet::Kind::Table);
        m_records->Open(S::searchSnippets(byName, byNotes, Dialect::Sqlite), RecordSet::Kind::Statement, patterns);
        QList<int> ids;
        for (m_records->MoveFirst(); !m_records->IsEof(); m_records->MoveNext())
            ids.append(m_records->ReadInt(S::kId));
        return ids;
    };
    const std::pair<QString, QVariant> name{S::kNamePatternParam, u"%名1%"_s};
    const std::pair<QString, QVariant> notes{S::kNotesPatternParam, u"%踪迹%"_s};
    const QList<int> byName = search(true, false, {name});
    const QList<int> byNotes = search(false, true, {notes});
    QList<int> both;
    std::copy_if(byName.cbegin(), byName.cend(), std::back_inserter(both),
                 [&](int id) { return byNotes.contains(id); });
    QVERIFY(!both.isEmpty());
    QVERIFY(both.size() < byName.size());
    QCOMPARE(search(true, true, {name, notes}), both);
}

// A new library's notes search scans the notes index and never a snippet's row, and a name search
// keeps to the small name index.
void TestNotesSearch::readsTheNotesIndexAlone()
{
    m_connection = std::make_unique<DbConnection>();
    QVERIFY(m_connection->ConnectAccess(m_library->path(), QString()));
    const auto plan = [&](const QString &statement) {
        QSqlQuery query(m_connection->database());
        if (!query.prepare(u"EXPLAIN QUERY PLAN "_s + statement))
            return query.lastError().text();
        query.bindValue(S::kNamePatternParam, u"%a%"_s);
        query.bindValue(S::kNotesPatternParam, u"%b%"_s);
        QStringList details;
        for (query.exec(); query.next();)
            details << query.value(query.record().count() - 1).toString();
        return details.join(u'\n');
    };
    QVERIFY(plan(S::searchSnippets(false, true, Dialect::Sqlite)).contains(u"COVERING INDEX "_s + S::kNotesIndex));
    QVERIFY(plan(S::searchSnippets(true, false, Dialect::Sqlite)).contains(u"COVERING INDEX 源码数据库_源码名称"_s));
    const QString both = plan(S::searchSnippets(true, true, Dialect::Sqlite));
    QVERIFY2(both.contains(u"INDEX 源码数据库_源码名称"_s) && !both.contains(S::kNotesIndex), qPrintable(both));
}

QTEST_GUILESS_MAIN(TestNotesSearch)
#include "tst_notessearch.moc"
