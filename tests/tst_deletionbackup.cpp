/*
 * Deletes snippets and categories through the main window and checks what lands in the backups
 * folder and what stays in the library. Each test works on a fresh MainWindowFixture, whose
 * library init fills with the same three snippets in two categories. allRows is the common
 * measure: the library's contents are taken as text before the delete and compared after it, or
 * after the backup has been imported again. The last test calls the pruning directly, without
 * starting the window.
 */
#include "support/DialogUser.h"
#include "support/MainWindowFixture.h"

#include "archive/BackupFolder.h"
#include "archive/DeletionBackup.h"
#include "archive/LibraryImport.h"
#include "db/DbConnection.h"
#include "app/MainWindowControls.h"
#include "dialogs/CategoryManagerControls.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;

using Shown = ScriptedMessages::Shown;

namespace {

enum class Deleted { Snippet, Category };
enum class Fault { None, BackupFolderBlocked };

// Texts that go wrong in a careless copy: quotes, NUL, mixed line ends, characters beyond the BMP.
const QString kCode = u"Sub 甲(\"x\", 'y')\r\n\0\tB\rC\n😀𠀀\r\n"_s;
const QString kNotes = u"说明\r\n第二行 ``` 反引号\n"_s;

// A deletion backup as a save names it, taken daysAgo, of the given size.
QString addDeletionBackup(const QString &folder, double daysAgo, int bytes, const QString &what = u"snippet 1 名"_s)
{
    const QDateTime when = QDateTime::currentDateTime().addSecs(qint64(-daysAgo * 86400));
    const QString name = u"deleted-"_s + BackupFolder::stamp(when) + u' ' + what + u".vantrel.jsonl"_s;
    QFile file(QDir(folder).filePath(name));
    // The folder is made before the file is opened in it. A failed or short write also gives an
    // empty name, which the caller has to test for.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'x')) != bytes)
        return {};
    return name;
}

// Sorted by name. The stamp stands right after the fixed prefix, so for deletion backups this is
// oldest first, which theNewestAreKeptWithinTheBudget relies on.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(Deleted)
Q_DECLARE_METATYPE(Fault)

// Before a snippet or a category goes, its rows are saved in the backups folder beside the library,
// and the saved file brings them back; a delete whose rows cannot be saved does not run.
class TestDeletionBackup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deletionIsSavedFirst_data();
    void deletionIsSavedFirst();
    void oldDeletionBackupsGo();
    void theNewestAreKeptWithinTheBudget();

private:
    QStringList allRows(TestLibrary &library);
    void deleteThroughTheWindow(Deleted deleted);

    std::unique_ptr<MainWindowFixture> m_fixture;
};

// 甲 holds two snippets and 乙 one, so deleting 甲 must take away and bring back two snippets and one
// category, while 乙 keeps its own.
void TestDeletionBackup::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    TestLibrary &library = m_fixture->library();
    library.addCategory(u"甲"_s);
    library.addCategory(u"乙"_s);
    library.addSnippet(u"要删的"_s, u"甲"_s, kCode, u"dll"_s, QString(), u"常量"_s, kNotes);
    library.addSnippet(u"同类"_s, u"甲"_s, u"code 2"_s);
    library.addSnippet(u"别类"_s, u"乙"_s, u"code 3"_s);
}

void TestDeletionBackup::cleanup()
{
    // The window goes with the fixture, so the check for windows left open comes after it.
    m_fixture.reset();
    verifyNoVisibleWindow();
}

// One line for each category, then one for each snippet, both in ID order. The snippet's fields
// are read as hex, so the '|' that joins them can't occur inside a value.
QStringList TestDeletionBackup::allRows(TestLibrary &library)
{
    // Every stored byte, so that a changed line end or a lost NUL shows.
    QStringList rows;
    for (const QVariantList &row : library.rows(u"SELECT 名称分类 FROM 分类名称 ORDER BY ID"_s))
        rows << u"category "_s + row.at(0).toString();
    for (const QVariantList &row : library.rows(
             u"SELECT hex(源码名称), hex(源码分类), hex(代码区域), hex(引用Api), hex(引用数据), hex(引用常量), "
             u"hex(源码备注) FROM 源码数据库 ORDER BY ID"_s)) {
        QStringList texts;
        for (const QVariant &value : row)
            texts << value.toString();
        rows << texts.join(u'|');
    }
    return rows;
}

// Queues the answer first, since the question comes up while the click is still being handled. For
// a category, row 0 of the manager is 甲, the first one added. A QVERIFY that fails here ends only
// this helper, not the test that called it.
void TestDeletionBackup::deleteThroughTheWindow(Deleted deleted)
{
    m_fixture->messages().answerNext(5);
    if (deleted == Deleted::Snippet) {
        m_fixture->doubleClick(1);
        m_fixture->click(m_fixture->itemNamed(u"要删的"_s));
        m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->click();
        return;
    }
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [](QDialog *dialog) {
        DialogUser::markRow(dialog, 0);
        QTest::mouseClick(dialog->findChild<QPushButton *>(Manager::kDeleteButton), Qt::LeftButton);
    }));
}

void TestDeletionBackup::deletionIsSavedFirst_data()
{
    QTest::addColumn<Deleted>("deleted");
    QTest::addColumn<Fault>("fault");
    QTest::newRow("snippet") << Deleted::Snippet << Fault::None;
    QTest::newRow("category with its snippets") << Deleted::Category << Fault::None;
    QTest::newRow("snippet, backups folder is a file") << Deleted::Snippet << Fault::BackupFolderBlocked;
    QTest::newRow("category, backups folder is a file") << Deleted::Category << Fault::BackupFolderBlocked;
}

void TestDeletionBackup::deletionIsSavedFirst()
{
    QFETCH(Deleted, deleted);
    QFETCH(Fault, fault);
    TestLibrary &library = m_fixture->library();
    const QString folder = BackupFolder::of(library.path());
    if (fault == Fault::BackupFolderBlocked) {
        // An empty file under the folder's own name stands in its way, so the folder can't be
        // made. The inner scope closes it before the program starts.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QStringList before = allRows(library);
    QVERIFY(m_fixture->start());
    m_fixture->messages().takeShown();
    deleteThroughTheWindow(deleted);

    if (fault != Fault::None) {
        // Message 0 is the question, message 1 the failure. value() gives an empty entry when
        // there is no second message, so the comparison fails instead of reading past the end.
        QCOMPARE(m_fixture->messages().takeShown().value(1).text, u"删除失败！"_s);
        QCOMPARE(allRows(library), before);
        return;
    }
    const QStringList saved = QDir(folder).entryList(QDir::Files);
    QCOMPARE(saved.size(), 1);
    QVERIFY2(saved.first().startsWith(u"deleted-"_s) &&
                 saved.first().contains(deleted == Deleted::Snippet ? u"snippet"_s : u"category"_s),
             qPrintable(saved.first()));
    const QStringList after = allRows(library);
    QVERIFY(after != before);

    // The saved file, imported back, makes the library what it was before the delete, byte for byte;
    // only the order of the rows differs, the restored ones being the newest.
    QFile file(QDir(folder).filePath(saved.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    DbConnection connection;
    QVERIFY(connection.ConnectAccess(library.path(), QString()));
    LibraryImport::Counts counts;
    QString error;
    // The window is gone before the import writes, and the import's connection is closed before
    // allRows reads the library again.
    m_fixture->destroyWindow();
    QVERIFY2(LibraryImport(connection.database()).run(file, false, &counts, &error), qPrintable(error));
    connection.Close();
    // 甲 outlives the loss of one snippet, so that import adds 1 snippet and no category; with 甲
    // itself deleted it adds 2 and 1.
    QCOMPARE(counts.snippetsAdded, deleted == Deleted::Snippet ? 1 : 2);
    QCOMPARE(counts.categoriesAdded, deleted == Deleted::Snippet ? 0 : 1);
    QStringList restored = allRows(library);
    QStringList expected = before;
    restored.sort();
    expected.sort();
    QCOMPARE(restored, expected);
}

void TestDeletionBackup::oldDeletionBackupsGo()
{
    TestLibrary &library = m_fixture->library();
    const QString folder = BackupFolder::of(library.path());
    const QString old = addDeletionBackup(folder, 40, 100);
    const QString older = addDeletionBackup(folder, 400, 100, u"category 3 乙"_s);
    const QString recent = addDeletionBackup(folder, 29, 100);
    // The user's own files, and a name a save would never make, are none of its business.
    const QStringList users{u"deleted-mine.vantrel.jsonl"_s, u"deleted-20200101 snippet.vantrel.jsonl"_s,
                            u"notes.txt"_s};
    for (const QString &name : users) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // An empty name would not be found in the folder, and the checks that the old files are gone
    // would pass for nothing.
    QVERIFY(!old.isEmpty() && !older.isEmpty() && !recent.isEmpty());
    QVERIFY(m_fixture->start());
    m_fixture->messages().takeShown();
    deleteThroughTheWindow(Deleted::Snippet);
    const QStringList after = filesIn(folder);
    // The user's three files, the recent backup and the one this delete made: 5.
    QCOMPARE(after.size(), users.size() + 2);
    QVERIFY(!after.contains(old) && !after.contains(older) && after.contains(recent));
    for (const QString &name : users)
        QVERIFY2(after.contains(name), qPrintable(name));
}

void TestDeletionBackup::theNewestAreKeptWithinTheBudget()
{
    const QString folder = BackupFolder::of(m_fixture->library().path());
    QStringList made;
    for (int hoursAgo = 4; hoursAgo >= 1; --hoursAgo)
        made << addDeletionBackup(folder, hoursAgo / 24.0, 1000);
    // Counted from the newest, two files take 2000 of the 2500 bytes and a third would make 3000.
    // So the files 2 and 1 hours old stay, which are made.mid(2).
    DeletionBackup::prune(folder, QDateTime::currentDateTime(), 30, 2500);
    QCOMPARE(filesIn(folder), made.mid(2));
    // The newest stays, whatever its size.
    const QString huge = addDeletionBackup(folder, 0, 5000);
    // 5000 bytes exceed the budget by themselves: the new file stays all the same, and nothing is
    // left for the two older ones.
    DeletionBackup::prune(folder, QDateTime::currentDateTime(), 30, 2500);
    QCOMPARE(filesIn(folder), QStringList{huge});
}

QTEST_MAIN(TestDeletionBackup)
#include "tst_deletionbackup.moc"
