/*
 * Runs the statements of the measured actions straight through SQLite's C API on one connection,
 * which the constructor opens and the destructor closes. An action gets its statement from
 * prepare(), binds its values, finds its columns by name and steps to the end; a statement that
 * cannot be prepared ends it early. Listings and searches pass through readSortedRows(), which
 * leaves the time of its sort in m_lastSortMs, and prepare() sets that back to 0, so the figure
 * belongs to the latest statement. Row counts come back as 0 or more and failure as -1; the -2 of
 * searchAmongCandidates() stays inside, where search() turns it into a plain search.
 */
#include "bench/SqliteFloor.h"

#include "db/SnippetsByName.h"
#include "db/DbConnection.h"
#include "db/StartCheck.h"
#include "db/LikePrefilter.h"
#include "db/NotesCandidates.h"
#include "db/Statements.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Ends a statement with its scope, early returns included. This has to happen before the
// connection closes: sqlite3_close refuses while a statement is still open.
struct Finalize {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// The number of the first result column with this name, ASCII case ignored, or -1 when there is
// none; hasText() takes -1 as a column without text.
int columnNamed(sqlite3_stmt *statement, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(statement, i), wanted.constData()) == 0)
            return i;
    }
    return -1;
}

QString textOf(sqlite3_stmt *statement, int column)
{
    // The length comes from SQLite, so the text is not cut at a zero byte. The string is a copy
    // and outlives the next step, which SQLite's own pointer does not.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// Reads the text, as the program does, and tells whether there is any.
bool hasText(sqlite3_stmt *statement, int column)
{
    // The text is asked for before its length, so that the length is that of the UTF-8 form. NULL
    // and the empty string both count as no text.
    return column >= 0 && sqlite3_column_text(statement, column) && sqlite3_column_bytes(statement, column) > 0;
}

// Steps through every row the way the program's loop reads it: the ID when idColumn names one,
// then the text. Counts the rows, or with onlyWithText those whose text is not empty; -1 when the
// statement fails on the way.
int readRows(sqlite3_stmt *statement, int idColumn, int textColumn, bool onlyWithText)
{
    int rows = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (idColumn >= 0)
            sqlite3_column_int(statement, idColumn);
        // hasText() stands first so that the text is read even when every row counts. For the
        // names "a", "" and NULL the count is 1 with onlyWithText and 3 without.
        if (hasText(statement, textColumn) || !onlyWithText)
            ++rows;
    }
    // A step that ends in anything but SQLITE_DONE, such as a lock met after five rows, gives -1
    // and not the five.
    return step == SQLITE_DONE ? rows : -1;
}

// Steps over every row of a statement that is only run for its checks.
bool runToEnd(sqlite3_stmt *statement)
{
    int step = SQLITE_ROW;
    // A null statement, as prepare() returns on failure, skips the loop and gives false, so
    // callers can pass its result on unchecked.
    while (statement && (step = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    return statement && step == SQLITE_DONE;
}

} // namespace

SqliteFloor::SqliteFloor(const QString &path, Reads reads)
    : m_path(path)
{
    // Read and write, never creating the file, as the program opens it.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed. The
        // null left behind is what isOpen() and prepare() test.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // Waits this long for another connection's lock before a step gives up as busy.
    sqlite3_busy_timeout(m_db, DbConnection::kBusyTimeoutMs);
    if (reads == Reads::AsTheProgram)
        LikePrefilter::install(m_db);
}

SqliteFloor::~SqliteFloor()
{
    sqlite3_close(m_db);
}

bool SqliteFloor::isOpen() const
{
    return m_db != nullptr;
}

// Opens a connection of its own, so the cost of opening and closing is part of what a caller
// times. The first step that fails ends it with -1; otherwise the result is that of
// categoryTree().
int SqliteFloor::startup(const QString &path, QStringList *names)
{
    SqliteFloor floor(path);
    if (!floor.isOpen())
        return -1;
    // The checks the program makes before its window shows, the whole file only when it is small.
    const QFileInfo file(path);
    const QStringList checks = StartCheck::wholeAtStart(file.size())
                                   ? QStringList{Statements::kQuickCheck}
                                   : QStringList{Statements::quickCheckOf(Statements::kSchemaTable),
                                                 Statements::quickCheckOf(Statements::kCategoryTable)};
    for (const QString &text : checks) {
        const Statement check(floor.prepare(text));
        // A check passes only with exactly one row that reads "ok": another text in the first row,
        // or a second row, gives -1.
        if (!check || sqlite3_step(check.get()) != SQLITE_ROW ||
            std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)), "ok") != 0 ||
            sqlite3_step(check.get()) != SQLITE_DONE)
            return -1;
    }
    for (const QString &table : {Statements::kSnippetTable, Statements::kCategoryTable}) {
        // The temporary Statement lives to the end of the whole condition, so the raw pointer
        // stays valid while runToEnd() steps it.
        if (!runToEnd(Statement(floor.prepare(Statements::tableInfo(table))).get()))
            return -1;
    }
    if (!runToEnd(Statement(floor.prepare(Statements::kUseRollbackJournal)).get()) ||
        !runToEnd(Statement(floor.prepare(Statements::kSynchronousExtra)).get()))
        return -1;
    return floor.categoryTree(names);
}

int SqliteFloor::categoryTree(QStringList *names)
{
    const Statement statement(prepare(Statements::kSelectCategories));
    if (!statement)
        return -1;
    const int nameColumn = columnNamed(statement.get(), Statements::kCategoryName);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (hasText(statement.get(), nameColumn))
            names->append(textOf(statement.get(), nameColumn));
    }
    // The count is the length of the list, so *names has to come in empty for it to be the number
    // of named categories. After a failure the names read so far stay in it.
    return step == SQLITE_DONE ? int(names->size()) : -1;
}

// Steps through the rows as readRows does, and puts the ID and name of each counted row in order as
// the program does; -1 when the statement fails on the way. The sort, collation keys included, is
// timed apart.
int SqliteFloor::readSortedRows(sqlite3_stmt *statement, bool onlyWithText)
{
    const int idColumn = columnNamed(statement, Statements::kId);
    const int nameColumn = columnNamed(statement, Statements::kSnippetName);
    // All rows are read into this list first, so that the timer below covers the building and
    // sorting of the rows and none of SQLite's work.
    std::vector<std::pair<qint64, QString>> read;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!hasText(statement, nameColumn) && onlyWithText)
            continue;
        read.emplace_back(sqlite3_column_int64(statement, idColumn), textOf(statement, nameColumn));
    }
    QElapsedTimer timer;
    timer.start();
    SnippetsByName rows;
    for (const auto &[id, name] : read)
        rows.add(id, name);
    rows.sort();
    // Nanoseconds to milliseconds: 2500000 become 2.5.
    m_lastSortMs = double(timer.nsecsElapsed()) / 1e6;
    return step == SQLITE_DONE ? int(rows.size()) : -1;
}

// Snippets without a name count here too, unlike in search(), hence the false.
int SqliteFloor::snippetsOfCategory(const QString &category)
{
    const Statement statement(prepare(Statements::selectSnippetsOfCategory(Dialect::Sqlite)));
    if (!statement)
        return -1;
    bind(statement.get(), Statements::kCategoryParam, category);
    return readSortedRows(statement.get(), false);
}

int SqliteFloor::search(const QString &nameKeyword, const QString &notesKeyword)
{
    // Cleared first, so that a search by name alone does not report what an earlier notes search
    // did.
    m_lastSearchUsedIndex = false;
    // Null and empty differ: an empty keyword still searches, with the pattern "%%".
    if (!notesKeyword.isNull()) {
        const int hits = searchAmongCandidates(nameKeyword, notesKeyword);
        // Only -2 falls through to the plain statement. A -1 is a failed statement and goes to the
        // caller, with the index noted as used.
        m_lastSearchUsedIndex = hits != -2;
        if (m_lastSearchUsedIndex)
            return hits;
    }
    // The two flags decide which clauses the statement has, and the same tests below bind just the
    // parameters of those clauses.
    const Statement statement(
        prepare(Statements::searchSnippets(!nameKeyword.isNull(), !notesKeyword.isNull(), Dialect::Sqlite)));
    if (!statement)
        return -1;
    if (!nameKeyword.isNull())
        bind(statement.get(), Statements::kNamePatternParam, u'%' + nameKeyword + u'%');
    if (!notesKeyword.isNull())
        bind(statement.get(), Statements::kNotesPatternParam, u'%' + notesKeyword + u'%');
    return readSortedRows(statement.get(), true);
}

int SqliteFloor::searchAmongCandidates(const QString &nameKeyword, const QString &notesKeyword)
{
    const std::optional<NotesCandidates> candidates = NotesCandidates::find(m_path, u'%' + notesKeyword + u'%');
    if (!candidates)
        return -2;
    const Statement statement(prepare(Statements::searchNotesAmongCandidates(!nameKeyword.isNull())));
    if (!statement)
        return -1;
    if (!nameKeyword.isNull())
        bind(statement.get(), Statements::kNamePatternParam, u'%' + nameKeyword + u'%');
    bind(statement.get(), Statements::kNotesPatternParam, u'%' + notesKeyword + u'%');
    // SQLITE_STATIC makes SQLite read the ID list in place, without a copy. The list must outlive
    // the statement, and does: candidates is declared first and so destroyed last.
    sqlite3_bind_text(statement.get(),
                      sqlite3_bind_parameter_index(statement.get(), Statements::kIdsParam.toUtf8().constData()),
                      candidates->ids.constData(), int(candidates->ids.size()), SQLITE_STATIC);
    const int hits = readSortedRows(statement.get(), true);
    // Asked after the rows are read, since the library may change between finding the candidates
    // and reading them. The hits are then dropped, and search() starts again without the index.
    return candidates->libraryUnchanged(m_path) ? hits : -2;
}

bool SqliteFloor::lastSearchUsedIndex() const
{
    return m_lastSearchUsedIndex;
}

// Counts the named hits without sorting them, so lastSortMs() is 0 afterwards.
int SqliteFloor::searchNotesWithoutIndex(const QString &notesKeyword)
{
    const Statement statement(prepare(Statements::searchNotesThroughNameIndex()));
    if (!statement)
        return -1;
    bind(statement.get(), Statements::kNotesPatternParam, u'%' + notesKeyword + u'%');
    return readRows(statement.get(), columnNamed(statement.get(), Statements::kId),
                    columnNamed(statement.get(), Statements::kSnippetName), true);
}

// An unknown ID, a statement that cannot be prepared and an empty code all give an empty array.
QByteArray SqliteFloor::code(qint64 id)
{
    const Statement statement(prepare(Statements::selectSnippetFieldById(Statements::kCode)));
    if (!statement)
        return {};
    sqlite3_bind_int64(statement.get(),
                       sqlite3_bind_parameter_index(statement.get(), Statements::kIdParam.toUtf8().constData()), id);
    QByteArray code;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
        // Copied at once, because the next step makes SQLite's pointer invalid.
        code = QByteArray(text, sqlite3_column_bytes(statement.get(), 0));
    }
    return code;
}

// Unlike categoryTree(), it also counts categories without a name.
int SqliteFloor::categoryList()
{
    const Statement statement(prepare(Statements::kSelectCategories));
    if (!statement)
        return -1;
    const int idColumn = columnNamed(statement.get(), Statements::kId);
    const int nameColumn = columnNamed(statement.get(), Statements::kCategoryName);
    QList<std::pair<qint64, QString>> categories;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW)
        categories.append({sqlite3_column_int64(statement.get(), idColumn), textOf(statement.get(), nameColumn)});
    return step == SQLITE_DONE ? int(categories.size()) : -1;
}

double SqliteFloor::lastSortMs() const
{
    return m_lastSortMs;
}

// The caller owns the result and has to finalize it, which the callers here do by wrapping it in a
// Statement. Null means a closed connection or SQL that SQLite refused.
sqlite3_stmt *SqliteFloor::prepare(const QString &statement)
{
    m_lastSortMs = 0;
    sqlite3_stmt *prepared = nullptr;
    const QByteArray text = statement.toUtf8();
    if (!m_db || sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &prepared, nullptr) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        return nullptr;
    }
    return prepared;
}

// The placeholder is given as it stands in the SQL, its prefix character included. A null value is
// bound as empty text, not as NULL.
void SqliteFloor::bind(sqlite3_stmt *statement, const QString &placeholder, const QString &value)
{
    const QByteArray text = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is gone when this method returns, before
    // the statement is stepped.
    sqlite3_bind_text(statement, sqlite3_bind_parameter_index(statement, placeholder.toUtf8().constData()),
                      text.constData(), int(text.size()), SQLITE_TRANSIENT);
}
