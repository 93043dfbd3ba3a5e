#include "db/Statements.h"

#include "db/SnippetFields.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace Statements {

namespace {

// A name as an SQL identifier: whatever it holds, it stays one name.
QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(u'"', u"\"\""_s);
    return u'"' + text + u'"';
}

// Byte for byte, whatever collation a file declares for the column; on the server "C" compares the
// UTF-8 bytes, as SQLite's BINARY does.
QString exactly(Dialect dialect)
{
    return dialect == Dialect::Postgres ? u" COLLATE \"C\""_s : u" COLLATE BINARY"_s;
}

// SQLite's LIKE: '%' and '_', ASCII letters alike in either case, no escape character. Under "C" the
// server's lower() folds A-Z alone, and ESCAPE '' keeps a backslash an ordinary character.
QString likeAsTheFile(const QString &column, const QString &pattern)
{
    return u"lower("_s + column + u" COLLATE \"C\") LIKE lower("_s + pattern + u" COLLATE \"C\") ESCAPE ''"_s;
}

} // namespace

QStringList snippetColumns()
{
    return {kId, kSnippetName, kSnippetCategory, kCode, kDllDeclarations, kDataTypes, kConstants, kNotes};
}

QStringList categoryColumns()
{
    return {kId, kCategoryName};
}

// In the order of their IDs: a server keeps no order of its own, and moves a row that changed.
const QString kSelectCategories = u"SELECT * FROM 分类名称 ORDER BY \"ID\""_s;

QString selectSnippetById()
{
    return u"SELECT * FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

QString selectSnippetFieldById(const QString &column)
{
    return u"SELECT "_s + quoted(column) + u" FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

namespace {

// The column as it is stored when it holds a text, under its own name: the driver converts texts
// to UTF-16 with SQLite's converter, which takes 25 to 48 ms for 5 MB in one go.
QString asBytes(const QString &column, Dialect dialect)
{
    const QString name = quoted(column);
    if (dialect != Dialect::Sqlite)
        return name;
    return u"CASE WHEN typeof(%1) = 'text' THEN CAST(%1 AS BLOB) ELSE %1 END AS %1"_s.arg(name);
}

} // namespace

QString selectSnippetTextsAsBytesById(Dialect dialect)
{
    if (dialect != Dialect::Sqlite)
        return selectSnippetById();
    QStringList columns{quoted(kId)};
    for (const SnippetField &field : snippetFields())
        columns.append(asBytes(field.column, dialect));
    return u"SELECT "_s + columns.join(u", "_s) + u" FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

QString selectSnippetFieldAsBytesById(const QString &column, Dialect dialect)
{
    return u"SELECT "_s + asBytes(column, dialect) + u" FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

// Only the columns the expansion reads, so the index on (源码分类, 源码名称) answers it alone,
// without reading the snippets' rows. The category must equal the key byte for byte, whatever
// collation a file declares for the column. No ORDER BY: names are listed in the order a reader of
// Chinese expects, which no library file's collation gives.
QString selectSnippetsOfCategory(Dialect dialect)
{
    return u"SELECT \"ID\", 源码名称 FROM 源码数据库 WHERE 源码分类 = :category"_s + exactly(dialect);
}

QString searchSnippets(bool byName, bool byNotes, Dialect dialect)
{
    QStringList clauses;
    if (dialect == Dialect::Postgres) {
        if (byName)
            clauses << likeAsTheFile(u"源码名称"_s, kNamePatternParam);
        if (byNotes)
            clauses << likeAsTheFile(u"源码备注"_s, kNotesPatternParam);
        const QString statement = u"SELECT \"ID\", 源码名称 FROM 源码数据库"_s;
        return clauses.isEmpty() ? statement : statement + u" WHERE "_s + clauses.join(u" AND "_s);
    }
    // The name clause is told to SQLite as rare, which changes no result: with both keywords it then
    // walks the small name index and reads a row only for a matching name, rather than all of the
    // notes index. The notes test spares LIKE most texts it would refuse; LIKE alone decides the hits.
    if (byName)
        clauses << u"likelihood(源码名称 LIKE :name_pattern, 0.01)"_s;
    if (byNotes)
        clauses << kLikePrefilterFunction + u"(源码备注, :notes_pattern) AND 源码备注 LIKE :notes_pattern"_s;
    // Only the columns the hits need: a name search then reads the index on 源码名称 alone.
    QString statement = u"SELECT \"ID\", 源码名称 FROM 源码数据库"_s;
    if (!clauses.isEmpty())
        statement += u" WHERE "_s + clauses.join(u" AND "_s);
    // The program puts the hits in order itself. Walking the index on 源码名称 all the same lets
    // SQLite test the name clause on the index and read only the rows whose names match for the
    // notes clause: five times faster than reading every row when both clauses are given.
    return byName ? statement + u" ORDER BY 源码名称"_s : statement;
}

QString searchNotesAmongCandidates(bool byName)
{
    // The candidates come in ID order, and each is one seek into the table. The name is read first,
    // so that a name clause spares the row's notes. No ORDER BY: the rows come as they are found,
    // and the program puts them in order.
    // The table is named at every column: json_each has an "id" of its own.
    QString statement = u"SELECT r.\"ID\", r.源码名称 FROM json_each(:ids) AS c CROSS JOIN 源码数据库 AS r "
                        u"WHERE r.\"ID\" = c.value AND "_s;
    if (byName)
        statement += u"r.源码名称 LIKE :name_pattern AND "_s;
    return statement + kLikePrefilterFunction + u"(r.源码备注, :notes_pattern) AND r.源码备注 LIKE :notes_pattern"_s;
}

// A column declared INTEGER PRIMARY KEY, alone, in a table with rowids; not DESC, which SQLite
// keeps in an index of its own.
const QString kSnippetIdIsRowid =
    u"SELECT (SELECT count(*) FROM pragma_table_info('源码数据库') WHERE pk > 0) = 1 "
    u"AND EXISTS (SELECT 1 FROM pragma_table_info('源码数据库') "
    u"WHERE pk = 1 AND name = 'ID' COLLATE NOCASE AND upper(type) = 'INTEGER') "
    u"AND NOT EXISTS (SELECT 1 FROM pragma_index_list('源码数据库') WHERE origin = 'pk')"_s;

QString searchNotesThroughNameIndex()
{
    return u"SELECT \"ID\", 源码名称 FROM 源码数据库 INDEXED BY 源码数据库_源码名称 WHERE 源码备注 LIKE :notes_pattern "
           u"ORDER BY 源码名称 ASC"_s;
}

QString deleteSnippet()
{
    return u"DELETE FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

QString deleteCategory()
{
    return u"DELETE FROM 分类名称 WHERE \"ID\" = :id"_s;
}

// The same byte-for-byte match as the expansion, whatever collation (NOCASE, RTRIM) a file declares for
// the column: deleting "Net" must not take the snippets of "NET" or "Net ".
QString deleteSnippetsOfCategory(Dialect dialect)
{
    return u"DELETE FROM 源码数据库 WHERE 源码分类 = :category"_s + exactly(dialect);
}

QString renameCategory()
{
    return u"UPDATE 分类名称 SET 名称分类 = :name WHERE \"ID\" = :id"_s;
}

QString moveSnippetsToCategory(Dialect dialect)
{
    return u"UPDATE 源码数据库 SET 源码分类 = :name WHERE 源码分类 = :category"_s + exactly(dialect);
}

namespace {

// SQLite's write transaction holds the whole file from its start; the server locks row by row.
QString locking(Dialect dialect, const QString &lock)
{
    return dialect == Dialect::Postgres ? u' ' + lock : QString();
}

} // namespace

QString selectCategoryToChange(Dialect dialect)
{
    return u"SELECT \"ID\", 名称分类 FROM 分类名称 WHERE \"ID\" = :id"_s + locking(dialect, u"FOR UPDATE"_s);
}

QString selectCategoryToFileUnder(Dialect dialect)
{
    return u"SELECT \"ID\" FROM 分类名称 WHERE 名称分类 = :name"_s + exactly(dialect) + u" LIMIT 1"_s +
           locking(dialect, u"FOR SHARE"_s);
}

QString selectSnippetToChange(Dialect dialect)
{
    return u"SELECT \"ID\", 源码名称, 源码分类 FROM 源码数据库 WHERE \"ID\" = :id"_s +
           locking(dialect, u"FOR UPDATE"_s);
}

QString selectCategory()
{
    return u"SELECT \"ID\", 名称分类 FROM 分类名称 WHERE \"ID\" = :id"_s;
}

QString selectOtherCategoryNamed(Dialect dialect)
{
    return u"SELECT \"ID\" FROM 分类名称 WHERE 名称分类 = :name"_s + exactly(dialect) + u" AND \"ID\" <> :id LIMIT 1"_s;
}

QString selectSnippetsFiledUnder(Dialect dialect)
{
    return u"SELECT \"ID\", 源码分类 FROM 源码数据库 WHERE 源码分类 = :category"_s + exactly(dialect) +
           locking(dialect, u"FOR UPDATE"_s);
}

QString selectSnippet()
{
    return u"SELECT \"ID\" FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

QString selectRow(Dialect dialect, const QString &table)
{
    // A server table has no rowid: its rows are known by their identity.
    return u"SELECT * FROM "_s + quoted(table) +
           (dialect == Dialect::Postgres ? u" WHERE \"ID\" = :rowid"_s : u" WHERE rowid = :rowid"_s);
}

QString selectWholeTable(const QString &table)
{
    return u"SELECT * FROM "_s + quoted(table);
}

QString insertRow(const QString &table, const QStringList &columns, Dialect dialect)
{
    // The server names no rowid of the new row on its own; the row says its identity.
    const QString returning = dialect == Dialect::Postgres ? u" RETURNING \"ID\""_s : QString();
    if (columns.isEmpty())
        return u"INSERT INTO "_s + quoted(table) + u" DEFAULT VALUES"_s + returning;
    QStringList names;
    QStringList placeholders;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names << quoted(columns.at(i));
        placeholders << valueParam(i);
    }
    return u"INSERT INTO "_s + quoted(table) + u" ("_s + names.join(u", "_s) + u") VALUES ("_s +
           placeholders.join(u", "_s) + u')' + returning;
}

QString valueParam(qsizetype index)
{
    return u":v"_s + QString::number(index);
}

const QString kJournalMode = u"PRAGMA journal_mode"_s;
const QString kUseRollbackJournal = u"PRAGMA journal_mode=DELETE"_s;
// In rollback mode a change is committed by removing the journal; EXTRA syncs the folder after it, so
// that a power cut cannot bring the journal back and roll an acknowledged change away. In WAL mode it
// syncs the log at every commit, as FULL does.
const QString kSynchronousExtra = u"PRAGMA synchronous=EXTRA"_s;
const QString kQuickCheck = u"PRAGMA quick_check"_s;
const QString kBeginRead = u"BEGIN"_s;
const QString kReadSchemaVersion = u"PRAGMA schema_version"_s;
const QString kEndRead = u"COMMIT"_s;

QString refuseChanges(Dialect dialect)
{
    return dialect == Dialect::Postgres ? u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"_s
                                        : u"PRAGMA query_only=ON"_s;
}

QString quickCheckOf(const QString &table)
{
    return u"PRAGMA quick_check("_s + quoted(table) + u')';
}

QString setServerLimitUnlessSet()
{
    return u"SELECT set_config(:name, :value, false) WHERE current_setting(:name) = '0'"_s;
}

QString beginWriteTransaction(Dialect dialect)
{
    // The server locks rows as a statement reaches them; it has no lock to take up front.
    return dialect == Dialect::Postgres ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s;
}

QString tableInfo(const QString &table)
{
    return u"PRAGMA table_info("_s + quoted(table) + u')';
}

QString serverColumns()
{
    return u"SELECT column_name AS name, data_type AS type FROM information_schema.columns "
           u"WHERE table_schema = current_schema() "
           u"AND table_name = :table ORDER BY ordinal_position"_s;
}

QStringList createServerLibrary()
{
    // Quoted, so the names stay exactly as the program spells them; 64-bit identities that an import
    // may also give itself. A B-tree entry must fit in a third of a page and a category may be
    // megabytes long: a hash index has no such limit and serves the byte-exact match alone.
    return {
        u"CREATE TABLE \"分类名称\"(\"ID\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, \"名称分类\" text)"_s,
        u"CREATE TABLE \"源码数据库\"(\"ID\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, \"源码名称\" text, "
        u"\"源码分类\" text, \"代码区域\" text, \"引用Api\" text, \"引用数据\" text, \"引用常量\" text, "
        u"\"源码备注\" text)"_s,
        u"CREATE INDEX \"源码数据库_源码分类\" ON \"源码数据库\" USING hash ((\"源码分类\" COLLATE \"C\"))"_s,
    };
}

QStringList createLibrary()
{
    return {
        u"CREATE TABLE 分类名称(ID INTEGER PRIMARY KEY AUTOINCREMENT, 名称分类 TEXT)"_s,
        u"CREATE TABLE 源码数据库(ID INTEGER PRIMARY KEY AUTOINCREMENT, 源码名称 TEXT, 源码分类 TEXT, "
        u"代码区域 TEXT, 引用Api TEXT, 引用数据 TEXT, 引用常量 TEXT, 源码备注 TEXT)"_s,
        // Led by the category and holding the name, so that a category's snippets are read from the
        // index alone: without it SQLite walks every row, five-megabyte texts included.
        u"CREATE INDEX 源码数据库_源码分类_源码名称 ON 源码数据库(源码分类, 源码名称)"_s,
        u"CREATE INDEX 源码数据库_源码名称 ON 源码数据库(源码名称)"_s,
        kCreateNotesIndex,
    };
}

namespace {

// A column as its stored bytes: the driver would otherwise have SQLite convert every text to UTF-16,
// which costs more than all the rest of an export, and it would alter what is not UTF-8 and drop a
// leading U+FEFF, as the server's driver does too.
QString storedBytes(const QString &column, Dialect dialect)
{
    return dialect == Dialect::Postgres ? u"convert_to("_s + quoted(column) + u", 'UTF8')"_s
                                        : u"CAST("_s + quoted(column) + u" AS BLOB)"_s;
}

QString storedBytes(const QStringList &columns, Dialect dialect)
{
    QStringList read;
    for (const QString &column : columns)
        read << storedBytes(column, dialect);
    return read.join(u", "_s);
}

// A value bound as bytes, taken as the text they spell; SQLite keeps them as they are, the server
// refuses what is not UTF-8.
QString boundBytes(const QString &param, Dialect dialect)
{
    return dialect == Dialect::Postgres ? u"convert_from("_s + param + u", 'UTF8')"_s
                                        : u"CAST("_s + param + u" AS TEXT)"_s;
}

QString exportColumns(Dialect dialect)
{
    return storedBytes(snippetColumns().mid(1), dialect);
}

} // namespace

QString selectCategoriesForExport(bool oneCategory, Dialect dialect)
{
    return u"SELECT "_s + storedBytes(kCategoryName, dialect) + u" FROM 分类名称"_s +
           (oneCategory ? u" WHERE 名称分类 = :category"_s + exactly(dialect) : u""_s) + u" ORDER BY \"ID\""_s;
}

QString selectSnippetsForExport(bool oneCategory, bool grouped, Dialect dialect)
{
    return u"SELECT "_s + exportColumns(dialect) + u" FROM 源码数据库"_s +
           (oneCategory ? u" WHERE 源码分类 = :category"_s + exactly(dialect) : u""_s) +
           (grouped ? u" ORDER BY 源码分类"_s + exactly(dialect) + u", 源码名称"_s + exactly(dialect) + u", \"ID\""_s
                    : u" ORDER BY \"ID\""_s);
}

QString countSnippetsForExport(bool oneCategory, Dialect dialect)
{
    return u"SELECT count(*) FROM 源码数据库"_s +
           (oneCategory ? u" WHERE 源码分类 = :category"_s + exactly(dialect) : u""_s);
}

QString selectSnippetForExport(Dialect dialect)
{
    return u"SELECT "_s + exportColumns(dialect) + u" FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

QString selectCategoryName(Dialect dialect)
{
    return u"SELECT "_s + storedBytes(kCategoryName, dialect) + u" FROM 分类名称 WHERE \"ID\" = :id"_s;
}

QString findCategoryNamed(Dialect dialect)
{
    return u"SELECT 1 FROM 分类名称 WHERE 名称分类 = "_s + boundBytes(kNameParam, dialect) + exactly(dialect) +
           u" LIMIT 1"_s;
}

QString findIdenticalSnippet(Dialect dialect)
{
    const QStringList columns = snippetColumns().mid(1);
    QStringList equal;
    for (qsizetype i = 0; i < columns.size(); ++i)
        equal << quoted(columns.at(i)) + u" = "_s + boundBytes(valueParam(i), dialect) + exactly(dialect);
    return u"SELECT 1 FROM 源码数据库 WHERE "_s + equal.join(u" AND "_s) + u" LIMIT 1"_s;
}

QString selectSnippetCategory(Dialect dialect)
{
    return u"SELECT "_s + storedBytes(kSnippetCategory, dialect) + u" FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

QString selectStoredFieldById(const QString &column, Dialect dialect)
{
    return u"SELECT "_s + storedBytes(column, dialect) + u" FROM 源码数据库 WHERE \"ID\" = :id"_s;
}

QString insertStoredBytes(const QString &table, const QStringList &columns, Dialect dialect)
{
    QStringList names;
    QStringList values;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names << quoted(columns.at(i));
        values << boundBytes(valueParam(i), dialect);
    }
    return u"INSERT INTO "_s + quoted(table) + u" ("_s + names.join(u", "_s) + u") VALUES ("_s + values.join(u", "_s) +
           u')' + (dialect == Dialect::Postgres ? u" RETURNING \"ID\""_s : QString());
}

QString selectStoredBytes(const QString &table, const QStringList &columns, Dialect dialect)
{
    return u"SELECT "_s + storedBytes(columns, dialect) + u" FROM "_s + quoted(table) +
           (dialect == Dialect::Postgres ? u" WHERE \"ID\" = :rowid"_s : u" WHERE rowid = :rowid"_s);
}

QString createWouldAdd(Dialect dialect)
{
    // Temporary: it lives in the session's own storage, never in the library, and goes with it.
    return dialect == Dialect::Postgres
               ? u"CREATE TEMP TABLE vantrel_would_add(digest bytea PRIMARY KEY) ON COMMIT DROP"_s
               : u"CREATE TEMP TABLE vantrel_would_add(digest BLOB PRIMARY KEY)"_s;
}

QString addWouldAdd(Dialect dialect)
{
    return dialect == Dialect::Postgres
               ? u"INSERT INTO vantrel_would_add(digest) VALUES (:digest) ON CONFLICT DO NOTHING"_s
               : u"INSERT OR IGNORE INTO temp.vantrel_would_add(digest) VALUES (:digest)"_s;
}

const QString kIntegrityCheck = u"PRAGMA integrity_check"_s;
const QString kSelectTriggers =
    u"SELECT name, tbl_name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name IN ('源码数据库', '分类名称')"_s;

QString countNonIntegerIds(const QString &table)
{
    return u"SELECT count(*) FROM "_s + quoted(table) + u" WHERE typeof(\"ID\") <> 'integer'"_s;
}

// Every column a notes search reads, in the order it lists the hits (name, then ID as the name
// index has it), so the search scans this index alone: the notes of 100,000 snippets are some
// 40 MB, their rows more than ten times that. An ordinary index, which any SQLite keeps up to date.
const QString kNotesIndex = u"源码数据库_源码名称_ID_源码备注"_s;
const QString kCreateNotesIndex =
    u"CREATE INDEX IF NOT EXISTS 源码数据库_源码名称_ID_源码备注 ON 源码数据库(源码名称, ID, 源码备注)"_s;

QString indexInfo(const QString &index)
{
    return u"PRAGMA index_info("_s + quoted(index) + u')';
}

const QString kQuickSearchDirectory = u"SELECT \"ID\", 源码名称, 源码分类 FROM 源码数据库"_s;
const QString kQuickSearchTexts =
    u"SELECT 代码区域, 引用Api, 引用数据, 引用常量, 源码备注 FROM 源码数据库 WHERE \"ID\" = :id"_s;
const QString kQuickSearchRowsFrom =
    u"SELECT \"ID\", 源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注 FROM 源码数据库 "
    u"WHERE \"ID\" >= :id ORDER BY \"ID\" LIMIT :limit"_s;
const QString kDataVersion = u"PRAGMA data_version"_s;
const QString kQuickSearchDirectoryRow = u"SELECT \"ID\", 源码名称, 源码分类 FROM 源码数据库 WHERE \"ID\" = :id"_s;
const QString kSchemaVersion = u"PRAGMA schema_version"_s;

namespace {

// What the trigram index holds and every quick search statement on the server matches. lower() of
// a text in the "C" collation folds A to Z alone, whatever the database's locale.
QString serverQuickSearchText()
{
    QStringList fields;
    for (const QString &column : snippetColumns().mid(1))
        fields << u"coalesce("_s + quoted(column) + u", '')"_s;
    return u"lower(("_s + fields.join(u" || E'\\n' || "_s) + u") COLLATE \"C\")"_s;
}

QString serverQuickSearchHolds(qsizetype patterns)
{
    QStringList tests;
    for (qsizetype i = 0; i < patterns; ++i)
        tests << serverQuickSearchText() + u" LIKE "_s + patternParam(i) + u" ESCAPE '!'"_s;
    return tests.isEmpty() ? u"TRUE"_s : tests.join(u" AND "_s);
}

QString serverQuickSearchListed()
{
    return u"SELECT \"ID\", "_s + storedBytes(QStringList{kSnippetName, kSnippetCategory}, Dialect::Postgres);
}

} // namespace

QStringList createServerQuickSearchIndex()
{
    return {
        // What exists already is skipped without a notice on the tool's error stream.
        u"SET LOCAL client_min_messages = warning"_s,
        u"CREATE EXTENSION IF NOT EXISTS pg_trgm"_s,
        u"CREATE INDEX IF NOT EXISTS "_s + quoted(kServerQuickSearchIndex) + u" ON "_s + quoted(kSnippetTable) +
            u" USING gin (("_s + serverQuickSearchText() + u") gin_trgm_ops)"_s,
    };
}

QString selectServerQuickSearchCandidates(qsizetype patterns)
{
    return serverQuickSearchListed() + u" FROM "_s + quoted(kSnippetTable) + u" WHERE "_s +
           serverQuickSearchHolds(patterns);
}

QString selectServerQuickSearchStep(qsizetype patterns)
{
    return serverQuickSearchListed() + u", "_s + serverQuickSearchHolds(patterns) + u" FROM "_s +
           quoted(kSnippetTable) + u" WHERE \"ID\" >= :id ORDER BY \"ID\" LIMIT :limit"_s;
}

QString selectServerQuickSearchTexts()
{
    return u"SELECT \"ID\", "_s + storedBytes(snippetColumns().mid(3), Dialect::Postgres) + u" FROM "_s +
           quoted(kSnippetTable) + u" WHERE \"ID\" = ANY(CAST(:ids AS bigint[]))"_s;
}

QString setServerSessionName()
{
    return u"SELECT set_config('application_name', :value, false)"_s;
}

QString patternParam(qsizetype index)
{
    return u":p"_s + QString::number(index);
}

QString serverLikePattern(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += u'!';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

QStringList createQuickSearchIndex()
{
    return {
        u"CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID"_s,
        // Snippets written by the program since the index was built, which it may lack.
        u"CREATE TABLE written_since(id INTEGER PRIMARY KEY)"_s,
        // detail=none: only which snippets hold a trigram, not where; a quarter of the size, and
        // every candidate is compared with the library's own row anyway.
        u"CREATE VIRTUAL TABLE trigrams USING fts5(name, category, code, dll, types, constants, notes, "
        u"tokenize = 'trigram case_sensitive 0', detail = none, content = '')"_s,
    };
}
const QString kQuickSearchIndexInsert =
    u"INSERT INTO trigrams(rowid, name, category, code, dll, types, constants, notes) "
    u"VALUES (:id, :name, :category, :code, :dll, :types, :constants, :notes)"_s;
const QString kQuickSearchIndexSetMeta = u"INSERT OR REPLACE INTO meta(key, value) VALUES (:key, :value)"_s;
const QString kQuickSearchIndexMeta = u"SELECT value FROM meta WHERE key = :key"_s;
const QString kQuickSearchIndexWrittenSince = u"SELECT id FROM written_since"_s;
const QString kQuickSearchIndexForgetWritten = u"DELETE FROM written_since"_s;
const QString kQuickSearchIndexAddWritten = u"INSERT OR IGNORE INTO written_since(id) VALUES (:id)"_s;
const QString kQuickSearchIndexCandidates = u"SELECT rowid FROM trigrams WHERE trigrams MATCH :query"_s;
const QString kQuickSearchIndexTermsTable =
    u"CREATE VIRTUAL TABLE IF NOT EXISTS temp.trigram_terms USING fts5vocab(main, trigrams, row)"_s;
const QString kQuickSearchIndexTerms = u"SELECT term FROM temp.trigram_terms WHERE term >= :from AND term < :to"_s;
const QString kQuickSearchIndexOptimize = u"INSERT INTO trigrams(trigrams) VALUES ('optimize')"_s;

} // namespace Statements
