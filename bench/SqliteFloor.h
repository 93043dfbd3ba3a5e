#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// What each measured action would cost if nothing but the database were involved: the program's
// own statements run straight through SQLite's C API in this process, every row stepped over once,
// forward only, reading only the columns the program uses. Texts are read as SQLite stores them
// (UTF-8) and not converted, except the names of a listing, which are put in order as the program
// does it, with the program's own sort. Each read returns the number of rows the program would list, so a
// case can check that the program listed as many; -1 when a statement failed.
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
    // categories for the tree.
    // The named categories.
    static int startup(const QString &path);

    // The category tree: the named categories.
    int categoryTree();
    // An expansion: the snippets filed under exactly this category, put in the program's order.
    int snippetsOfCategory(const QString &category);
    // A search; a null keyword leaves its clause out. The hits that have a name, put in order.
    int search(const QString &nameKeyword, const QString &notesKeyword);
    // The code of the snippet with this ID, as stored.
    QByteArray code(qint64 id);
    // The notes search as a library without the notes index answers it (best on a Plain floor).
    int searchNotesWithoutIndex(const QString &notesKeyword);
    // The category manager's list: every category.
    int categoryList();

private:
    sqlite3_stmt *prepare(const QString &statement);
    void bind(sqlite3_stmt *statement, const QString &placeholder, const QString &value);

    sqlite3 *m_db = nullptr;
};
