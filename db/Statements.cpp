#include "db/Statements.h"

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

} // namespace

QStringList snippetColumns()
{
    return {kId, kSnippetName, kSnippetCategory, kCode, kDllDeclarations, kDataTypes, kConstants, kNotes};
}

QStringList categoryColumns()
{
    return {kId, kCategoryName};
}

const QString kSelectCategories = u"select * from 分类名称"_s;
const QString kSelectCategoryList = u"SELECT * FROM 分类名称"_s;

QString selectSnippetsNamed()
{
    return u"SELECT * FROM 源码数据库 WHERE 源码名称 = :name"_s;
}

QString selectSnippetFieldNamed(const QString &column)
{
    return u"SELECT "_s + quoted(column) + u" FROM 源码数据库 WHERE 源码名称 = :name"_s;
}

// Only the columns the expansion reads, so the index on (源码分类, 源码名称) answers it alone, in
// the order asked for, without reading the snippets' rows. The category must equal the key byte for
// byte, whatever collation a file declares for the column.
QString selectSnippetsOfCategory()
{
    return u"SELECT ID, 源码名称 FROM 源码数据库 WHERE 源码分类 = :category COLLATE BINARY ORDER BY 源码名称 ASC"_s;
}

QString searchSnippets(bool byName, bool byNotes, bool descending)
{
    QStringList clauses;
    // The name clause is told to SQLite as rare, which changes no result: with both keywords it then
    // walks the small name index and reads a row only for a matching name, rather than all of the
    // notes index. The notes test spares LIKE most texts it would refuse; LIKE alone decides the hits.
    if (byName)
        clauses << u"likelihood(源码名称 LIKE :name_pattern, 0.01)"_s;
    if (byNotes)
        clauses << kLikePrefilterFunction + u"(源码备注, :notes_pattern) AND 源码备注 LIKE :notes_pattern"_s;
    // Only the columns the hits need: a name search then reads the index on 源码名称 alone.
    QString statement = u"SELECT ID, 源码名称 FROM 源码数据库"_s;
    if (!clauses.isEmpty())
        statement += u" WHERE "_s + clauses.join(u" AND "_s);
    return statement + (descending ? u" ORDER BY 源码名称 DESC"_s : u" ORDER BY 源码名称 ASC"_s);
}

QString searchNotesThroughNameIndex()
{
    return u"SELECT ID, 源码名称 FROM 源码数据库 INDEXED BY 源码数据库_源码名称 WHERE 源码备注 LIKE :notes_pattern "
           u"ORDER BY 源码名称 ASC"_s;
}

QString deleteSnippet()
{
    return u"DELETE FROM 源码数据库 WHERE ID = :id"_s;
}

QString deleteCategory()
{
    return u"DELETE FROM 分类名称 WHERE ID = :id"_s;
}

QString deleteSnippetsOfCategory()
{
    return u"DELETE FROM 源码数据库 WHERE 源码分类 = :category"_s;
}

QString renameCategory()
{
    return u"UPDATE 分类名称 SET 名称分类 = :name WHERE ID = :id"_s;
}

QString selectWholeTable(const QString &table)
{
    return u"SELECT * FROM "_s + quoted(table);
}

QString insertRow(const QString &table, const QStringList &columns)
{
    if (columns.isEmpty())
        return u"INSERT INTO "_s + quoted(table) + u" DEFAULT VALUES"_s;
    QStringList names;
    QStringList placeholders;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names << quoted(columns.at(i));
        placeholders << valueParam(i);
    }
    return u"INSERT INTO "_s + quoted(table) + u" ("_s + names.join(u", "_s) + u") VALUES ("_s +
           placeholders.join(u", "_s) + u')';
}

QString valueParam(qsizetype index)
{
    return u":v"_s + QString::number(index);
}

const QString kUseRollbackJournal = u"PRAGMA journal_mode=DELETE"_s;
const QString kSynchronousFull = u"PRAGMA synchronous=FULL"_s;
const QString kQuickCheck = u"PRAGMA quick_check"_s;
const QString kRefuseChanges = u"PRAGMA query_only=ON"_s;

QString quickCheckOf(const QString &table)
{
    return u"PRAGMA quick_check("_s + quoted(table) + u')';
}

const QString kBeginWriteTransaction = u"BEGIN IMMEDIATE"_s;

QString tableInfo(const QString &table)
{
    return u"PRAGMA table_info("_s + quoted(table) + u')';
}

QStringList createLibrary()
{
    return {
        u"CREATE TABLE 分类名称(ID INTEGER PRIMARY KEY AUTOINCREMENT, 名称分类 TEXT)"_s,
        u"CREATE TABLE 源码数据库(ID INTEGER PRIMARY KEY AUTOINCREMENT, 源码名称 TEXT, 源码分类 TEXT, "
        u"代码区域 TEXT, 引用Api TEXT, 引用数据 TEXT, 引用常量 TEXT, 源码备注 TEXT)"_s,
        // Led by the category and ordered by name, so that a category's snippets come out in name
        // order straight from the index: without it SQLite sorts every matching row, five-megabyte
        // texts included, before it hands out the first one.
        u"CREATE INDEX 源码数据库_源码分类_源码名称 ON 源码数据库(源码分类, 源码名称)"_s,
        u"CREATE INDEX 源码数据库_源码名称 ON 源码数据库(源码名称)"_s,
        kCreateNotesIndex,
    };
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

} // namespace Statements
