#include "db/DbConnection.h"
#include "support/DialogUser.h"
#include "support/HelperProcess.h"
#include "support/LibraryChange.h"
#include "support/MainWindowFixture.h"
#include "support/PendingChange.h"
#include "dialogs/SearchControls.h"
#include "app/MainWindowControls.h"

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace Finder = SearchControls;
namespace Main = MainWindowControls;

namespace {

// The write lock another process holds: one that still lets readers in, or one that keeps all out.
enum class Lock { Immediate, Exclusive };

// The lock as the helper process's hold-lock command names it.
QString lockMode(Lock lock)
{
    return lock == Lock::Immediate ? u"immediate"_s : u"exclusive"_s;
}

// What the program shows while another process writes.
enum class OnScreen { Tree, Category, Code, Notes, EntryDialog, CategoryManager, SearchHits };

} // namespace

Q_DECLARE_METATYPE(Lock)
Q_DECLARE_METATYPE(OnScreen)

// Other processes on the same library file: one that holds a write lock while the user saves,
// one that writes while the program merely shows data, and a second program adding snippets at
// the same time as the first.
class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lockedFileRefusesTheChangeUntilReleased_data();
    void lockedFileRefusesTheChangeUntilReleased();
    void showingDataHoldsNoLock_data();
    void showingDataHoldsNoLock();
    void twoProgramsAddingLoseNoSnippet();

private:
    // Another process writes to the library at once, without waiting for any lock; true when it could.
    bool anotherProcessWritesNow();

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestConcurrency::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestConcurrency::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

bool TestConcurrency::anotherProcessWritesNow()
{
    HelperProcess writer;
    return writer.start({u"write-now"_s, m_fixture->library().path()}) && writer.finish();
}

void TestConcurrency::lockedFileRefusesTheChangeUntilReleased_data()
{
    QTest::addColumn<PendingChange::Kind>("kind");
    QTest::addColumn<Lock>("lock");
    for (const PendingChange::Kind kind : PendingChange::kKinds) {
        for (const Lock lock : {Lock::Immediate, Lock::Exclusive}) {
            QTest::addRow("%s, %s lock", qPrintable(PendingChange::describe(kind)), qPrintable(lockMode(lock)))
                << kind << lock;
        }
    }
}

void TestConcurrency::lockedFileRefusesTheChangeUntilReleased()
{
    QFETCH(PendingChange::Kind, kind);
    QFETCH(Lock, lock);

    QVERIFY(PendingChange::prepare(*m_fixture, kind, u"新名"_s, [&](PendingChange &change) {
        const QStringList input = change.input();
        const QByteArray before = m_fixture->library().bytes();
        HelperProcess holder;
        QVERIFY(holder.start({u"hold-lock"_s, m_fixture->library().path(), lockMode(lock)}));
        QCOMPARE(holder.nextLine(), u"locked"_s);

        QElapsedTimer waited;
        waited.start();
        QCOMPARE(change.press(), change.refusal());
        // The save waited for the lock as long as the program waits for any lock, not less.
        QVERIFY2(waited.elapsed() >= DbConnection::kBusyTimeoutMs, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(change.input(), input);
        QCOMPARE(m_fixture->library().bytes(), before);

        holder.writeLine(u"release"_s);
        QVERIFY(holder.finish());
        QCOMPARE(change.libraryState(), u"as before"_s);
        QCOMPARE(change.press(), change.success());
        QCOMPARE(change.libraryState(), u"made"_s);
    }));
}

void TestConcurrency::showingDataHoldsNoLock_data()
{
    QTest::addColumn<OnScreen>("shown");
    QTest::newRow("the category tree") << OnScreen::Tree;
    QTest::newRow("a category opened") << OnScreen::Category;
    QTest::newRow("a snippet's code") << OnScreen::Code;
    QTest::newRow("a snippet's notes") << OnScreen::Notes;
    QTest::newRow("the entry dialog's categories") << OnScreen::EntryDialog;
    QTest::newRow("the category manager's list") << OnScreen::CategoryManager;
    QTest::newRow("search hits") << OnScreen::SearchHits;
}

void TestConcurrency::showingDataHoldsNoLock()
{
    QFETCH(OnScreen, shown);
    TestLibrary &library = m_fixture->library();
    // More rows than one read of the file brings in, so that a reader left half-way would still hold its lock.
    for (int i = 0; i < 300; ++i)
        library.addCategory(u"分类%1"_s.arg(i, 3, 10, QChar(u'0')));
    for (int i = 0; i < 300; ++i)
        library.addSnippet(u"代码%1"_s.arg(i, 3, 10, QChar(u'0')), u"分类000"_s, u"Sub 代码%1()\nEnd Sub"_s.arg(i), {},
                           {}, {}, u"备注%1"_s.arg(i));
    QVERIFY(m_fixture->start());

    if (shown == OnScreen::EntryDialog || shown == OnScreen::CategoryManager) {
        const QString launcher =
            shown == OnScreen::EntryDialog ? Main::kAddSnippetButton : Main::kCategoryManagerButton;
        QVERIFY(DialogUser::whileOpen(m_fixture->control<QPushButton>(launcher),
                                      [&](QDialog *) { QVERIFY(anotherProcessWritesNow()); }));
        return;
    }
    if (shown == OnScreen::SearchHits) {
        QVERIFY(DialogUser::whileOpen(m_fixture->control<QPushButton>(Main::kSearchButton), [&](QDialog *dialog) {
            QTest::mouseClick(dialog->findChild<QCheckBox *>(Finder::kByNameCheck), Qt::LeftButton);
            DialogUser::paste(dialog->findChild<QLineEdit *>(Finder::kNameBox), u"代码"_s);
            DialogUser::press(dialog, Finder::kSearchButton);
            QCOMPARE(m_fixture->items().childItems(0).size(), 300);
            QVERIFY(anotherProcessWritesNow());
        }));
        return;
    }
    if (shown != OnScreen::Tree) {
        m_fixture->doubleClick(1);
        QCOMPARE(m_fixture->items().childItems(1).size(), 300);
    }
    if (shown == OnScreen::Code || shown == OnScreen::Notes)
        m_fixture->click(m_fixture->itemNamed(u"代码299"_s));
    if (shown == OnScreen::Notes)
        m_fixture->control<QRadioButton>(Main::kNotesRadio)->click();
    QVERIFY(anotherProcessWritesNow());
    // And the program sees the other process's row at its next read.
    m_fixture->control<QPushButton>(Main::kReloadButton)->click();
    QCOMPARE(m_fixture->childTexts(0).last(), u"另一进程"_s);
}

void TestConcurrency::twoProgramsAddingLoseNoSnippet()
{
    // Enough saves for the two programs to meet at the lock many times over.
    constexpr int kSnippetsEach = 60;
    m_fixture->library().addCategory(u"共用"_s);
    const QString folder = m_fixture->library().folder();
    m_fixture->library().close();

    HelperProcess first;
    HelperProcess second;
    QVERIFY(first.start({u"add-snippets"_s, folder, u"甲"_s, QString::number(kSnippetsEach)}));
    QVERIFY(second.start({u"add-snippets"_s, folder, u"乙"_s, QString::number(kSnippetsEach)}));
    QCOMPARE(first.nextLine(), u"READY"_s);
    QCOMPARE(second.nextLine(), u"READY"_s);
    first.writeLine(u"go"_s);
    second.writeLine(u"go"_s);
    QVERIFY(first.finish(300000));
    QVERIFY(second.finish(300000));

    QStringList acknowledged;
    int retries = 0;
    for (const QString &line : first.lines() + second.lines()) {
        if (line.startsWith(u"DONE "_s))
            acknowledged << LibraryChange::fromLine(line.mid(5))->name;
        retries += line.startsWith(u"RETRY "_s);
    }
    QCOMPARE(acknowledged.size(), 2 * kSnippetsEach);

    QVERIFY(m_fixture->library().reopen());
    QCOMPARE(m_fixture->library().value(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    QStringList stored;
    for (const QVariantList &row : m_fixture->library().rows(
             u"SELECT 源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注 FROM 源码数据库"_s)) {
        QStringList texts;
        for (const QVariant &value : row)
            texts << value.toString();
        QCOMPARE(texts, textsOf(LibraryChange::snippetTexts(texts.first(), u"共用"_s)));
        stored << texts.first();
    }
    stored.sort();
    acknowledged.sort();
    QCOMPARE(stored, acknowledged);
    qInfo("%d snippets acknowledged by two programs at once, all stored once; %d saves refused with 失败 "
          "and pressed again",
          int(acknowledged.size()), retries);
}

QTEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
