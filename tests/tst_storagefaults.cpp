#include "support/HelperProcess.h"
#include "support/MainWindowFixture.h"
#include "support/PendingChange.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Large enough to need pages of its own: no free space left in an existing page can take it.
const QString kLargeText = u"' 一行不短的代码，足以占满几页。\n"_s.repeated(4000);

// Every file of a folder with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(folder).filePath(name));
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return contents;
}

rlim_t fileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    return limit.rlim_cur;
}

// With a limit of 0 the file system lets no file of this process grow, as a full disk does; a
// write past the limit fails with EFBIG instead of ending the process.
bool setFileSizeLimit(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

// The library's storage failing under the running program: a file that cannot grow, a file that
// is truncated, overwritten, replaced or deleted, and a file the program refuses at start-up.
// Every change then reports its failure, the boxes keep what the user entered, and the program
// writes nothing into whatever now stands at the library's path.
class TestStorageFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullStorageRefusesTheChange_data();
    void fullStorageRefusesTheChange();
    void unreadableFileRefusesTheChange_data();
    void unreadableFileRefusesTheChange();
    void unreadableFileReadsAsEmpty_data();
    void unreadableFileReadsAsEmpty();
    void refusedLibraryIsLeftAsItWas_data();
    void refusedLibraryIsLeftAsItWas();

private:
    // Truncates, overwrites, replaces or deletes the library file under the running program.
    void spoil(const QString &fault);

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestStorageFaults::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestStorageFaults::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

void TestStorageFaults::fullStorageRefusesTheChange_data()
{
    QTest::addColumn<PendingChange::Kind>("kind");
    QTest::addColumn<QString>("limit");
    // A deletion needs no new page, so only the file system's limit, which the journal meets
    // too, can refuse it.
    for (const PendingChange::Kind kind : PendingChange::kKinds) {
        if (kind != PendingChange::Kind::DeleteCategory)
            QTest::addRow("%s, no page to spare", qPrintable(PendingChange::describe(kind))) << kind << u"pages"_s;
        QTest::addRow("%s, no byte to spare", qPrintable(PendingChange::describe(kind))) << kind << u"bytes"_s;
    }
}

void TestStorageFaults::fullStorageRefusesTheChange()
{
    QFETCH(PendingChange::Kind, kind);
    QFETCH(QString, limit);

    const rlim_t usualLimit = fileSizeLimit();
    const auto restoreLimit = qScopeGuard([usualLimit] { setFileSizeLimit(usualLimit); });
    const QStringList testConnections = QSqlDatabase::connectionNames();
    QVERIFY(PendingChange::prepare(*m_fixture, kind, kLargeText, [&](PendingChange &change) {
        // The program's own connection is the one its start-up added; the test reaches it by name
        // rather than through anything the program would offer for it.
        QStringList added = QSqlDatabase::connectionNames();
        added.removeIf([&](const QString &name) { return testConnections.contains(name); });
        QCOMPARE(added.size(), 1);
        QSqlQuery pragma(QSqlDatabase::database(added.first(), false));
        QVERIFY(pragma.exec(u"PRAGMA max_page_count"_s) && pragma.next());
        const qint64 unlimitedPages = pragma.value(0).toLongLong();
        if (limit == u"pages"_s) {
            QVERIFY(pragma.exec(u"PRAGMA freelist_count"_s) && pragma.next());
            QCOMPARE(pragma.value(0).toInt(), 0);
            QVERIFY(pragma.exec(u"PRAGMA page_count"_s) && pragma.next());
            const int pages = pragma.value(0).toInt();
            QVERIFY(pragma.exec(u"PRAGMA max_page_count = %1"_s.arg(pages)) && pragma.next());
            QCOMPARE(pragma.value(0).toInt(), pages);
        } else {
            QVERIFY(setFileSizeLimit(0));
        }

        const QStringList input = change.input();
        const QByteArray before = m_fixture->library().bytes();
        QCOMPARE(change.press(), change.refusal());
        QCOMPARE(change.input(), input);

        QVERIFY(setFileSizeLimit(usualLimit));
        QVERIFY(pragma.exec(u"PRAGMA max_page_count = %1"_s.arg(unlimitedPages)));
        QCOMPARE(m_fixture->library().bytes(), before);
        QCOMPARE(m_fixture->library().value(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(change.libraryState(), u"as before"_s);
        // The same press, once there is room again.
        QCOMPARE(change.press(), change.success());
        QCOMPARE(change.libraryState(), u"made"_s);
    }));
}

void TestStorageFaults::spoil(const QString &fault)
{
    const QString path = m_fixture->library().path();
    QFile file(path);
    if (fault == u"truncated"_s) {
        QVERIFY(file.resize(0));
    } else if (fault == u"cut after the first page"_s) {
        QVERIFY(file.resize(4096));
    } else if (fault == u"overwritten"_s) {
        const qint64 size = file.size();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray("Not a library any more. ").repeated(int(size / 24 + 1)).left(size)), size);
        file.close();
    } else if (fault == u"replaced"_s) {
        const QString other = path + u".new"_s;
        QFile replacement(other);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write("Notes that took the library's place.\n");
        replacement.close();
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    } else if (fault == u"deleted"_s) {
        QVERIFY(file.remove());
    } else {
        QFAIL(qPrintable(fault));
    }
}

void TestStorageFaults::unreadableFileRefusesTheChange_data()
{
    QTest::addColumn<PendingChange::Kind>("kind");
    QTest::addColumn<QString>("fault");
    for (const QString &fault :
         {u"truncated"_s, u"cut after the first page"_s, u"overwritten"_s, u"replaced"_s, u"deleted"_s}) {
        for (const PendingChange::Kind kind : PendingChange::kKinds) {
            QTest::addRow("%s, %s", qPrintable(fault), qPrintable(PendingChange::describe(kind))) << kind << fault;
        }
    }
}

void TestStorageFaults::unreadableFileRefusesTheChange()
{
    QFETCH(PendingChange::Kind, kind);
    QFETCH(QString, fault);

    QVERIFY(PendingChange::prepare(*m_fixture, kind, u"新名"_s, [&](PendingChange &change) {
        m_fixture->library().close();
        spoil(fault);
        const QMap<QString, QByteArray> spoilt = folderContents(m_fixture->library().folder());
        const QStringList input = change.input();
        QCOMPARE(change.press(), change.refusal());
        QCOMPARE(change.input(), input);
        QCOMPARE(folderContents(m_fixture->library().folder()), spoilt);
    }));
}

void TestStorageFaults::unreadableFileReadsAsEmpty_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("categoriesShown");
    QTest::newRow("truncated") << u"truncated"_s << QStringList();
    QTest::newRow("cut after the first page") << u"cut after the first page"_s << QStringList();
    QTest::newRow("overwritten") << u"overwritten"_s << QStringList();
    // The program still holds the file it opened, but that file no longer has a name: what it
    // holds exists for no one else, so the program shows nothing of it.
    QTest::newRow("replaced") << u"replaced"_s << QStringList();
    QTest::newRow("deleted") << u"deleted"_s << QStringList();
}

void TestStorageFaults::unreadableFileReadsAsEmpty()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, categoriesShown);
    TestLibrary &library = m_fixture->library();
    library.addCategory(u"甲"_s);
    library.addSnippet(u"代码"_s, u"甲"_s, u"Sub 代码()\nEnd Sub"_s);
    QVERIFY(m_fixture->start());
    m_fixture->doubleClick(1);
    QCOMPARE(m_fixture->childTexts(1), QStringList{u"代码"_s});
    library.close();
    spoil(fault);
    const QMap<QString, QByteArray> spoilt = folderContents(library.folder());

    m_fixture->click(m_fixture->itemNamed(u"代码"_s));
    m_fixture->control<QPushButton>(u"按钮_初始"_s)->click();
    QCOMPARE(m_fixture->childTexts(0), categoriesShown);
    QVERIFY(m_fixture->messages().shown().isEmpty());
    QCOMPARE(folderContents(library.folder()), spoilt);
}

void TestStorageFaults::refusedLibraryIsLeftAsItWas_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("truncated") << u"cut after the first page"_s;
    QTest::newRow("overwritten") << u"overwritten"_s;
    QTest::newRow("an inner page damaged") << u"damaged"_s;
    QTest::newRow("locked by another process") << u"locked"_s;
}

void TestStorageFaults::refusedLibraryIsLeftAsItWas()
{
    QFETCH(QString, fault);
    TestLibrary &library = m_fixture->library();
    for (int i = 0; i < 200; ++i)
        library.addSnippet(u"代码%1"_s.arg(i), u"甲"_s, u"Sub 代码()\nEnd Sub\n"_s.repeated(50));
    library.close();

    HelperProcess holder;
    if (fault == u"locked"_s) {
        QVERIFY(holder.start({u"hold-lock"_s, library.path(), u"exclusive"_s}));
        QCOMPARE(holder.nextLine(), u"locked"_s);
    } else if (fault == u"damaged"_s) {
        QByteArray bytes = library.bytes();
        const qsizetype page = bytes.size() / 4096 / 2;
        bytes.replace(page * 4096, 4096, QByteArray(4096, '\x5a'));
        QFile file(library.path());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    } else {
        spoil(fault);
    }
    const QMap<QString, QByteArray> before = folderContents(library.folder());

    // The whole program in a process of its own, as the user starts it.
    HelperProcess program;
    QVERIFY(program.start({u"start"_s, library.folder()}));
    QVERIFY(!program.finish());
    QCOMPARE(program.lines(), QStringList{u"MESSAGE 连接数据库失败！"_s});
    QCOMPARE(folderContents(library.folder()), before);
}

QTEST_MAIN(TestStorageFaults)
#include "tst_storagefaults.moc"
