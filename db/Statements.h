#pragma once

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

// Categories for the tree and the entry dialog's choices.
extern const QString kSelectCategories;
// Categories for the category manager's list.
extern const QString kSelectCategoryList;
// The snippets bearing a name (:name); no order.
QString selectSnippetsNamed();
// One column of the snippets bearing a name (:name); no order.
QString selectSnippetFieldNamed(const QString &column);
// The snippets filed under exactly the category :category (byte for byte), by name ascending.
QString selectSnippetsOfCategory();
// The search: a name clause (:name_pattern) and/or a notes clause (:notes_pattern), joined
// with AND, name clause first; by name ascending or descending. Without either clause it
// selects every snippet.
QString searchSnippets(bool byName, bool byNotes, bool descending);
// The notes search (:notes_pattern, by name ascending) as it reads a library without the notes
// index: LIKE alone, through the name index and every snippet's row. For measuring what it gains.
QString searchNotesThroughNameIndex();
// One snippet by :id.
QString deleteSnippet();
// One category by :id.
QString deleteCategory();
// Every snippet filed under :category.
QString deleteSnippetsOfCategory();
// Sets the name (:name) of the category :id.
QString renameCategory();

// Every row of a table, for a record set opened on it.
QString selectWholeTable(const QString &table);
// A new row of table with the given columns, their values bound to valueParam(0),
// valueParam(1) ... in that order; without columns, a row of default values.
QString insertRow(const QString &table, const QStringList &columns);
// The placeholder of insertRow's value at index: :v0, :v1 ...
QString valueParam(qsizetype index);

// Checks made when the library is opened.
extern const QString kUseRollbackJournal;
extern const QString kSynchronousFull;
extern const QString kQuickCheck;
// The same check over one table and its indexes only; kSchemaTable names the schema itself.
QString quickCheckOf(const QString &table);
inline const QString kSchemaTable = QStringLiteral("sqlite_schema");
// Makes the connection refuse every change from now on.
extern const QString kRefuseChanges;
// The columns of a table, one row per column with its name in the field "name";
// no rows when the table does not exist.
QString tableInfo(const QString &table);

// The test a notes search runs in front of its LIKE (LikePrefilter), installed on the connection.
inline const QString kLikePrefilterFunction = QStringLiteral("vantrel_may_be_like");

// Starts a transaction that holds the write lock from its first statement on.
extern const QString kBeginWriteTransaction;

// The two empty tables of a new library file and their indexes, in the order to run them.
QStringList createLibrary();
// The index a notes search reads instead of the snippets' rows; nothing when it exists already.
extern const QString kCreateNotesIndex;
// The name of that index, and its columns in order, one row each with the name in the field "name".
extern const QString kNotesIndex;
QString indexInfo(const QString &index);

} // namespace Statements
