#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

// What each measured action would cost if nothing but the database were involved: the program's
// own statements run straight through SQLite's C API in this process, every row stepped over once,
// forward only, reading only the columns the program uses. Texts are read as SQLite stores them
// (UTF-8) and not converted, except the names the program shows: those of a listing become strings
// and are put in order with the program's own sort, and those of the categories become strings.
// Each read returns the number of rows the program would list, so a case can check that the
// program listed as many; -1 when a statement failed.
class SqliteFloor
{
public:
    // Plain: SQLite as it comes, without the program's notes test; the floor of the way things were.
    enum class Reads { AsTheProgram, Plain };
    explicit SqliteFloor(const QString &path, Reads reads = Reads::AsTheProgram);
    ~SqliteFloor();
    SqliteFloor(const SqliteFloor &) = delete;
    SqliteFloor &operator=(const SqliteFloor &) = delete;

    bool isOpen() const;

    // The program's start-up: open the file, the checks made before its window shows, then the
    // names of the named categories for the tree, into *names.
    static int startup(const QString &path, QStringList *names);

    // The category tree: the names of the named categories, into *names.
    int categoryTree(QStringList *names);
    // An expansion: the snippets filed under exactly this category, put in the program's order.
    int snippetsOfCategory(const QString &category);
    // A search; a null keyword leaves its clause out. The hits that have a name, put in order.
    // With a notes keyword, as the program does: through the quick search's index when it is
    // current for the library (the same candidates, matched by the same statement), else the
    // plain statement.
    int search(const QString &nameKeyword, const QString &notesKeyword);
    // Whether the last search went through the quick search's index.
    bool lastSearchUsedIndex() const;
    // The code of the snippet with this ID, as stored.
    QByteArray code(qint64 id);
    // The notes search as a library without the notes index answers it (best on a Plain floor).
    int searchNotesWithoutIndex(const QString &notesKeyword);
    // The category manager's list: every category, its name made a string.
    int categoryList();
    // How long the last listing's sort took, in milliseconds; 0 after a read that sorts nothing.
    double lastSortMs() const;

private:
    sqlite3_stmt *prepare(const QString &statement);
    void bind(sqlite3_stmt *statement, const QString &placeholder, const QString &value);

    int readSortedRows(sqlite3_stmt *statement, bool onlyWithText);

    // The search among the candidates the quick search's index gives; -2 when it cannot tell.
    int searchAmongCandidates(const QString &nameKeyword, const QString &notesKeyword);

    QString m_path;
    sqlite3 *m_db = nullptr;
    double m_lastSortMs = 0;
    bool m_lastSearchUsedIndex = false;
};
