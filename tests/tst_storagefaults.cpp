#include "app/MainWindowControls.h"
#include "support/HelperProcess.h"
#include "support/MainWindowFixture.h"
#include "support/PendingChange.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;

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

// What the full storage lacks: a page within SQLite's own page limit, or a byte within the file
// system's size limit.
enum class Limit { Pages, Bytes };

// What happens to the library file under the running program.
enum class FileFault { Truncated, CutAfterTheFirstPage, Overwritten, Replaced, Deleted };
constexpr FileFault kFileFaults[]{FileFault::Truncated, FileFault::CutAfterTheFirstPage, FileFault::Overwritten,
                                  FileFault::Replaced, FileFault::Deleted};

// Why this system cannot do that to a file the program holds open, or nothing.
std::optional<QString> impossible(FileFault fault)
{
    if (fault != FileFault::Replaced && fault != FileFault::Deleted)
        return std::nullopt;
    return TestPlatform::missing(TestPlatform::Feature::ReplacingOpenFiles);
}

QString describe(FileFault fault)
{
    switch (fault) {
    case FileFault::Truncated: return u"truncated"_s;
    case FileFault::CutAfterTheFirstPage: return u"cut after the first page"_s;
    case FileFault::Overwritten: return u"overwritten"_s;
    case FileFault::Replaced: return u"replaced"_s;
    case FileFault::Deleted: return u"deleted"_s;
    }
    return {};
}

// Why the program refuses a library at start-up: the file was spoilt in one of the ways above, an
// inner page was damaged, or another process holds it locked.
struct Refusal {
    enum Cause { Spoilt, InnerPageDamaged, Locked };
    FileFault fault;
    Cause cause;
};

} // namespace

Q_DECLARE_METATYPE(Limit)
Q_DECLARE_METATYPE(FileFault)
Q_DECLARE_METATYPE(Refusal)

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
    void spoil(FileFault fault);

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
    QTest::addColumn<Limit>("limit");
    // A deletion needs no new page, so only the file system's limit, which the journal meets
    // too, can refuse it.
    for (const PendingChange::Kind kind : PendingChange::kKinds) {
        if (kind != PendingChange::Kind::DeleteCategory)
            QTest::addRow("%s, no page to spare", qPrintable(PendingChange::describe(kind))) << kind << Limit::Pages;
        QTest::addRow("%s, no byte to spare", qPrintable(PendingChange::describe(kind))) << kind << Limit::Bytes;
    }
}

void TestStorageFaults::fullStorageRefusesTheChange()
{
    QFETCH(PendingChange::Kind, kind);
    QFETCH(Limit, limit);

    // With a limit of 0 the file system lets no file of this process grow, as a full disk does.
    if (const auto missing = TestPlatform::missing(TestPlatform::Feature::FileSizeLimit);
        limit == Limit::Bytes && missing)
        QSKIP(qPrintable(*missing));
    const qint64 usualLimit = TestPlatform::fileSizeLimit();
    const auto restoreLimit = qScopeGuard([&] {
        if (limit == Limit::Bytes)
            TestPlatform::setFileSizeLimit(usualLimit);
    });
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
        if (limit == Limit::Pages) {
            QVERIFY(pragma.exec(u"PRAGMA freelist_count"_s) && pragma.next());
            QCOMPARE(pragma.value(0).toInt(), 0);
            QVERIFY(pragma.exec(u"PRAGMA page_count"_s) && pragma.next());
            const int pages = pragma.value(0).toInt();
            QVERIFY(pragma.exec(u"PRAGMA max_page_count = %1"_s.arg(pages)) && pragma.next());
            QCOMPARE(pragma.value(0).toInt(), pages);
        } else {
            QVERIFY(TestPlatform::setFileSizeLimit(0));
        }

        const QStringList input = change.input();
        const QByteArray before = m_fixture->library().bytes();
        QCOMPARE(change.press(), change.refusal());
        QCOMPARE(change.input(), input);

        QVERIFY(limit != Limit::Bytes || TestPlatform::setFileSizeLimit(usualLimit));
        QVERIFY(pragma.exec(u"PRAGMA max_page_count = %1"_s.arg(unlimitedPages)));
        QCOMPARE(m_fixture->library().bytes(), before);
        QCOMPARE(m_fixture->library().value(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(change.libraryState(), u"as before"_s);
        // The same press, once there is room again.
        QCOMPARE(change.press(), change.success());
        QCOMPARE(change.libraryState(), u"made"_s);
    }));
}

void TestStorageFaults::spoil(FileFault fault)
{
    const QString path = m_fixture->library().path();
    QFile file(path);
    switch (fault) {
    case FileFault::Truncated: QVERIFY(file.resize(0)); break;
    case FileFault::CutAfterTheFirstPage: QVERIFY(file.resize(4096)); break;
    case FileFault::Overwritten: {
        const qint64 size = file.size();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray("Not a library any more. ").repeated(int(size / 24 + 1)).left(size)), size);
        file.close();
        break;
    }
    case FileFault::Replaced: {
        const QString other = path + u".new"_s;
        QFile replacement(other);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write("Notes that took the library's place.\n");
        replacement.close();
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        break;
    }
    case FileFault::Deleted: QVERIFY(file.remove()); break;
    }
}

void TestStorageFaults::unreadableFileRefusesTheChange_data()
{
    QTest::addColumn<PendingChange::Kind>("kind");
    QTest::addColumn<FileFault>("fault");
    for (const FileFault fault : kFileFaults) {
        for (const PendingChange::Kind kind : PendingChange::kKinds) {
            QTest::addRow("%s, %s", qPrintable(describe(fault)), qPrintable(PendingChange::describe(kind)))
                << kind << fault;
        }
    }
}

void TestStorageFaults::unreadableFileRefusesTheChange()
{
    QFETCH(PendingChange::Kind, kind);
    QFETCH(FileFault, fault);
    if (const auto reason = impossible(fault))
        QSKIP(qPrintable(*reason));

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
    QTest::addColumn<FileFault>("fault");
    QTest::addColumn<QStringList>("categoriesShown");
    QTest::newRow("truncated") << FileFault::Truncated << QStringList();
    QTest::newRow("cut after the first page") << FileFault::CutAfterTheFirstPage << QStringList();
    QTest::newRow("overwritten") << FileFault::Overwritten << QStringList();
    // The program still holds the file it opened, but that file no longer has a name: what it
    // holds exists for no one else, so the program shows nothing of it.
    QTest::newRow("replaced") << FileFault::Replaced << QStringList();
    QTest::newRow("deleted") << FileFault::Deleted << QStringList();
}

void TestStorageFaults::unreadableFileReadsAsEmpty()
{
    QFETCH(FileFault, fault);
    QFETCH(QStringList, categoriesShown);
    if (const auto reason = impossible(fault))
        QSKIP(qPrintable(*reason));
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
    m_fixture->control<QPushButton>(Main::kReloadButton)->click();
    QCOMPARE(m_fixture->childTexts(0), categoriesShown);
    QVERIFY(m_fixture->messages().shown().isEmpty());
    QCOMPARE(folderContents(library.folder()), spoilt);
}

void TestStorageFaults::refusedLibraryIsLeftAsItWas_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::newRow("truncated") << Refusal{FileFault::CutAfterTheFirstPage, Refusal::Spoilt};
    QTest::newRow("overwritten") << Refusal{FileFault::Overwritten, Refusal::Spoilt};
    QTest::newRow("an inner page damaged") << Refusal{{}, Refusal::InnerPageDamaged};
    QTest::newRow("locked by another process") << Refusal{{}, Refusal::Locked};
}

void TestStorageFaults::refusedLibraryIsLeftAsItWas()
{
    QFETCH(Refusal, refusal);
    TestLibrary &library = m_fixture->library();
    for (int i = 0; i < 200; ++i)
        library.addSnippet(u"代码%1"_s.arg(i), u"甲"_s, u"Sub 代码()\nEnd Sub\n"_s.repeated(50));
    library.close();

    HelperProcess holder;
    if (refusal.cause == Refusal::Locked) {
        QVERIFY(holder.start({u"hold-lock"_s, library.path(), u"exclusive"_s}));
        QCOMPARE(holder.nextLine(), u"locked"_s);
    } else if (refusal.cause == Refusal::InnerPageDamaged) {
        QByteArray bytes = library.bytes();
        const qsizetype page = bytes.size() / 4096 / 2;
        bytes.replace(page * 4096, 4096, QByteArray(4096, '\x5a'));
        QFile file(library.path());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    } else {
        spoil(refusal.fault);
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
