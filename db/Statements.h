#pragma once

#include "db/Dialect.h"

#include <QString>
#include <QStringList>

// Every statement the program runs. Values are always bound to the named placeholders
// given beside each statement, never pasted into the text; table and column names that
// a statement is built from are quoted as identifiers.
namespace Statements {

// Tables and columns of the library file.
inline const QString kSnippetTable = QStringLiteral("源码数据库");
inline const QString kCategoryTable = QStringLiteral("分类名称");
inline const QString kId = QStringLiteral("ID");
inline const QString kSnippetName = QStringLiteral("源码名称");
inline const QString kSnippetCategory = QStringLiteral("源码分类");
inline const QString kCode = QStringLiteral("代码区域");
inline const QString kDllDeclarations = QStringLiteral("引用Api");
inline const QString kDataTypes = QStringLiteral("引用数据");
inline const QString kConstants = QStringLiteral("引用常量");
inline const QString kNotes = QStringLiteral("源码备注");
inline const QString kCategoryName = QStringLiteral("名称分类");

// The columns that must exist for a file to be a library, table by table.
QStringList snippetColumns();
QStringList categoryColumns();

// Placeholders.
inline const QString kNameParam = QStringLiteral(":name");
inline const QString kCategoryParam = QStringLiteral(":category");
inline const QString kIdParam = QStringLiteral(":id");
inline const QString kNamePatternParam = QStringLiteral(":name_pattern");
inline const QString kNotesPatternParam = QStringLiteral(":notes_pattern");
inline const QString kRowIdParam = QStringLiteral(":rowid");

// Every category, by ID: for the tree, the entry dialog's choices and the category manager's list.
extern const QString kSelectCategories;
// The snippet whose ID is :id.
QString selectSnippetById();
// One column of the snippet whose ID is :id.
QString selectSnippetFieldById(const QString &column);
// The same two reads on SQLite with every text handed over as its stored UTF-8 bytes, for
// RecordSet::ReadUtf8Text; other values, and every value on another dialect, as they are.
QString selectSnippetTextsAsBytesById(Dialect dialect);
QString selectSnippetFieldAsBytesById(const QString &column, Dialect dialect);
// The snippets filed under exactly the category :category (byte for byte); the program puts
// them in order.
QString selectSnippetsOfCategory(Dialect dialect);
// The search: a name clause (:name_pattern) and/or a notes clause (:notes_pattern), joined
// with AND, name clause first; the program puts the hits in order. Without either clause it
// selects every snippet. On SQLite it needs the notes test (LikePrefilter) installed.
QString searchSnippets(bool byName, bool byNotes, Dialect dialect);
// The same search on SQLite among the snippets whose IDs the JSON array :ids holds, in the order
// of the IDs given; the program puts the hits in order. Each candidate is found by its ID. Needs an
// ID that is the table's rowid and the notes test installed.
QString searchNotesAmongCandidates(bool byName);
// One row, 1 when the snippet table's ID is its rowid, so that a snippet is found by ID in one seek.
extern const QString kSnippetIdIsRowid;
// The notes search (:notes_pattern, by name ascending) as it reads a library without the notes
// index: LIKE alone, through the name index and every snippet's row. For measuring what it gains.
QString searchNotesThroughNameIndex();
// One snippet by :id.
QString deleteSnippet();
// One category by :id.
QString deleteCategory();
// Every snippet filed under exactly the category :category (byte for byte).
QString deleteSnippetsOfCategory(Dialect dialect);
// Sets the name (:name) of the category :id.
QString renameCategory();
// Files every snippet filed under exactly the category :category (byte for byte) under :name.
QString moveSnippetsToCategory(Dialect dialect);

// What a change reads inside its transaction to see that the rows are still those the user saw. On
// the server each also locks the row it finds until the transaction ends: FOR UPDATE where the change
// alters or deletes it, FOR SHARE where a new snippet is filed under the category, so that no other
// client's rename or delete of the category can slip in between the check and the commit.
// The ID and name of the category :id.
QString selectCategoryToChange(Dialect dialect);
// One row when a category named exactly :name (byte for byte) exists.
QString selectCategoryToFileUnder(Dialect dialect);
// The ID, name and category of the snippet :id.
QString selectSnippetToChange(Dialect dialect);

// What the changes read back to see that they did what they meant.
// The category :id.
QString selectCategory();
// Another category than :id bearing exactly the name :name (byte for byte).
QString selectOtherCategoryNamed(Dialect dialect);
// The ID and category of every snippet filed under exactly the category :category (byte for byte);
// on the server locked, so that a delete or move waits for them before it saves or changes any.
QString selectSnippetsFiledUnder(Dialect dialect);
// The snippet :id.
QString selectSnippet();
// Every column of the row :rowid of a table: on the server the row whose ID it is.
QString selectRow(Dialect dialect, const QString &table);

// Every row of a table, for a record set opened on it.
QString selectWholeTable(const QString &table);
// A new row of table with the given columns, their values bound to valueParam(0),
// valueParam(1) ... in that order; without columns, a row of default values. On the server the
// statement's one row holds the new row's ID.
QString insertRow(const QString &table, const QStringList &columns, Dialect dialect);
// The placeholder of insertRow's value at index: :v0, :v1 ...
QString valueParam(qsizetype index);

// Checks made when the library is opened.
extern const QString kJournalMode;
extern const QString kUseRollbackJournal;
extern const QString kSynchronousExtra;
extern const QString kQuickCheck;
// A read transaction held through the whole check: begun, its read lock taken by reading the
// schema's version, ended.
extern const QString kBeginRead;
extern const QString kReadSchemaVersion;
extern const QString kEndRead;
// The same check over one table and its indexes only; kSchemaTable names the schema itself.
QString quickCheckOf(const QString &table);
inline const QString kSchemaTable = QStringLiteral("sqlite_schema");
// Makes the connection refuse every change from now on.
QString refuseChanges(Dialect dialect);
// The columns of a table, one row per column with its name in the field "name";
// no rows when the table does not exist.
QString tableInfo(const QString &table);
// The same on the server, for the table named :table in the connection's schema, with the column's
// declared type in the field "type" as PRAGMA table_info gives it.
QString serverColumns();
inline const QString kTableParam = QStringLiteral(":table");

// The test a notes search runs in front of its LIKE (LikePrefilter), installed on the connection.
inline const QString kLikePrefilterFunction = QStringLiteral("vantrel_may_be_like");

// On the server: gives the setting :name the value :value for the session, unless something already
// gave it one (the URI's options, the role, the database): only where it is still 0, no limit.
QString setServerLimitUnlessSet();
inline const QString kValueParam = QStringLiteral(":value");

// Starts a transaction that holds the write lock from its first statement on.
QString beginWriteTransaction(Dialect dialect);

// The two empty tables of a new library file and their indexes, in the order to run them.
QStringList createLibrary();
// The same two tables on a server, with the index the category match reads.
QStringList createServerLibrary();
// The index a notes search reads instead of the snippets' rows; nothing when it exists already.
extern const QString kCreateNotesIndex;
// The name of that index, and its columns in order, one row each with the name in the field "name".
extern const QString kNotesIndex;
QString indexInfo(const QString &index);

// Export, import and backups. Texts are compared byte for byte, whatever collation a file declares.
// Every category name, by ID; with a filter only the one named :category.
QString selectCategoriesForExport(bool oneCategory, Dialect dialect);
// Name, category and the five texts, as their stored bytes, of every snippet (or of those filed under :category), by
// ID; grouped: by category, then name, then ID.
QString selectSnippetsForExport(bool oneCategory, bool grouped, Dialect dialect);
// How many snippets selectSnippetsForExport lists.
QString countSnippetsForExport(bool oneCategory, Dialect dialect);
// The same columns of the snippet :id.
QString selectSnippetForExport(Dialect dialect);
// Every text of these statements is read as its stored bytes and bound as bytes, so that nothing the
// driver does to a text (UTF-16, a leading U+FEFF taken for a byte-order mark) can alter it.
// The name of the category :id.
QString selectCategoryName(Dialect dialect);
// One row when a category named :name exists.
QString findCategoryNamed(Dialect dialect);
// One row when a snippet equal to :v0 ... :v6 (the columns of insertRow's snippet order) exists.
QString findIdenticalSnippet(Dialect dialect);
// The category of the snippet :id.
QString selectSnippetCategory(Dialect dialect);
// One column of the snippet :id.
QString selectStoredFieldById(const QString &column, Dialect dialect);
// A new row as insertRow makes it, from the bytes bound to :v0, :v1 ...
QString insertStoredBytes(const QString &table, const QStringList &columns, Dialect dialect);
// The columns of the row :rowid, as selectRow finds it.
QString selectStoredBytes(const QString &table, const QStringList &columns, Dialect dialect);
// What a dry run of an import would add, as digests (:digest) in a temporary table of the session:
// made inside the transaction, it goes when that is rolled back. Adding one already there changes
// no row.
QString createWouldAdd(Dialect dialect);
QString addWouldAdd(Dialect dialect);
inline const QString kDigestParam = QStringLiteral(":digest");
// What the library check reads: the result rows of integrity_check, the triggers of the
// two tables (name, table), the journal mode, and for a table: how many of its IDs are no integer.
extern const QString kIntegrityCheck;
extern const QString kSelectTriggers;
QString countNonIntegerIds(const QString &table);

// The quick search.
// The ID, name and category of every snippet, in any order.
extern const QString kQuickSearchDirectory;
// The five texts of the snippet :id, in the order of the viewer's modes.
extern const QString kQuickSearchTexts;
// Every snippet's ID and its seven fields, in ID order, from the ID :id on, :limit at a time.
extern const QString kQuickSearchRowsFrom;
// The changes made by commits of other connections since this one last asked.
extern const QString kDataVersion;
// One snippet's ID, name and category, by its ID :id.
extern const QString kQuickSearchDirectoryRow;
// Changes whenever the schema of the file changes.
extern const QString kSchemaVersion;
// The index file beside a library: what it was built from, and the trigrams of every snippet's
// seven fields (rowid: the snippet's ID), folded as the trigram tokenizer folds them.
QStringList createQuickSearchIndex();
extern const QString kQuickSearchIndexInsert;
extern const QString kQuickSearchIndexSetMeta;
extern const QString kQuickSearchIndexMeta;
// The snippets written since the index was built, which it may lack: read, emptied, added to.
extern const QString kQuickSearchIndexWrittenSince;
extern const QString kQuickSearchIndexForgetWritten;
extern const QString kQuickSearchIndexAddWritten;
// The IDs whose fields hold every trigram of the FTS5 query :query.
extern const QString kQuickSearchIndexCandidates;
// The trigrams the index holds, for a word too short to be one: those from :from up to :to.
extern const QString kQuickSearchIndexTermsTable;
extern const QString kQuickSearchIndexTerms;
// Makes the index's segments one, so that a query reads one list per trigram.
extern const QString kQuickSearchIndexOptimize;

// The quick search on the server. Every statement matches the same text: the seven fields joined by
// line breaks, which no word holds, ASCII letters folded to lower case as SQLite's LIKE folds them,
// every other character as it is; the trigram index holds exactly that text.
// pg_trgm where the role may add it, then the trigram index; nothing when both exist already.
QStringList createServerQuickSearchIndex();
inline const QString kServerQuickSearchIndex = QStringLiteral("源码数据库_快速搜索");
// The ID, name and category, as stored bytes, of every snippet whose text holds each of the
// patterns :p0, :p1 ... (literal text, '!' escaping % _ and itself; see serverLikePattern()).
QString selectServerQuickSearchCandidates(qsizetype patterns);
// The same for a search the trigram index cannot serve, in steps: :limit snippets by ID from the ID
// :id on, every one listed, with a fourth column telling whether it holds the patterns.
QString selectServerQuickSearchStep(qsizetype patterns);
inline const QString kLimitParam = QStringLiteral(":limit");
// The ID and the five texts, as stored bytes, of the snippets whose IDs :ids lists ("{1,2,3}").
QString selectServerQuickSearchTexts();
inline const QString kIdsParam = QStringLiteral(":ids");
// Names the session :value in the server's list of sessions, so that its owner can tell it apart.
QString setServerSessionName();
inline const QString kQuickSearchSessionName = QStringLiteral("vantrel quick search");
// The placeholder of the pattern at index, and the pattern that finds text as a plain substring.
QString patternParam(qsizetype index);
QString serverLikePattern(const QString &text);

} // namespace Statements
