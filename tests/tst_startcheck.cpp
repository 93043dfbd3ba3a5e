#include "support/HelperProcess.h"
#include "support/MainWindowFixture.h"
#include "support/Patience.h"
#include "support/WaitWatch.h"

#include "app/LibraryDamageWatch.h"
#include "ui/MessageRoutine.h"
#include "db/BackgroundCheck.h"
#include "db/DbConnection.h"
#include "db/StartCheck.h"
#include "db/Statements.h"
#include "tools/SyntheticLibrary.h"
#include "app/MainWindowControls.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace S = Statements;

namespace {

enum class Damage { None, InSnippetPages };

} // namespace

Q_DECLARE_METATYPE(Damage)

// A library too large to be checked whole before its window shows: the window comes up at once,
// the whole check follows, and damage it finds stops every change.
class TestStartCheck : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void largeLibraryIsCheckedAfterItsWindowShows_data();
    void largeLibraryIsCheckedAfterItsWindowShows();

    void changeWaitsForTheCheckThatAnotherProcessHoldsOff_data();
    void changeWaitsForTheCheckThatAnotherProcessHoldsOff();
    void checkTellsItIsInBeforeItReads();

private:
    // A library over the size checked whole at start, damaged deep in the snippets' pages or not;
    // the fixture's own connection let go of it; *bytes are its bytes as made.
    void makeLargeLibrary(Damage damage, QByteArray *bytes);
    // The deletion backups beside the library.
    QStringList backups() const;

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestStartCheck::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

void TestStartCheck::largeLibraryIsCheckedAfterItsWindowShows_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::newRow("intact") << Damage::None;
    QTest::newRow("a snippet page damaged") << Damage::InSnippetPages;
}

void TestStartCheck::makeLargeLibrary(Damage damage, QByteArray *bytes)
{
    m_fixture = std::make_unique<MainWindowFixture>();
    TestLibrary &library = m_fixture->library();
    QString error;
    QVERIFY2(SyntheticLibrary({16000, 20, 7, -1, 0}).fill(library.path(), &error), qPrintable(error));
    QVERIFY(QFileInfo(library.path()).size() > StartCheck::kWholeAtStartBytes);
    if (damage == Damage::InSnippetPages) {
        // A leaf deep inside the snippets' table: neither the schema nor the categories use it.
        const qint64 page = library
                                .value(u"SELECT pageno FROM dbstat WHERE name = '源码数据库' AND pagetype = 'leaf' "
                                       u"ORDER BY pageno DESC LIMIT 1"_s)
                                .toLongLong();
        const qint64 pageSize = library.value(u"PRAGMA page_size"_s).toLongLong();
        QVERIFY(page > 1);
        library.close();
        QFile file(library.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((page - 1) * pageSize));
        QCOMPARE(file.write("\xFF", 1), 1);
        file.close();
    } else {
        library.close();
    }
    *bytes = library.bytes();
}

QStringList TestStartCheck::backups() const
{
    return QDir(QDir(m_fixture->library().folder()).filePath(u"backups"_s)).entryList(QDir::Files);
}

void TestStartCheck::largeLibraryIsCheckedAfterItsWindowShows()
{
    QFETCH(Damage, damage);
    QByteArray before;
    makeLargeLibrary(damage, &before);
    QVERIFY(!QTest::currentTestFailed());
    TestLibrary &library = m_fixture->library();

    QVERIFY(m_fixture->start());
    auto *watch = m_fixture->window().findChild<LibraryDamageWatch *>();
    QVERIFY(watch);
    QTRY_VERIFY_WITH_TIMEOUT(watch->isDone(), kPatienceMs);
    const QList<ScriptedMessages::Shown> expected =
        damage == Damage::None
            ? QList<ScriptedMessages::Shown>{}
            : QList<ScriptedMessages::Shown>{
                  {LibraryDamageWatch::kDamagedText, MessageRoutine::kErrorStyle, MessageRoutine::kDefaultTitle}};
    QCOMPARE(m_fixture->messages().takeShown(), expected);
    // Checking changed nothing.
    QCOMPARE(library.bytes(), before);

    // A deletion, confirmed: refused on the damaged file, done on the intact one.
    const int category = m_fixture->itemNamed(SyntheticLibrary::categoryName(0));
    QVERIFY(category >= 0);
    m_fixture->tree()->expand(m_fixture->items().indexOfItem(category));
    const QList<int> snippets = m_fixture->items().childItems(category);
    QVERIFY(!snippets.isEmpty());
    m_fixture->click(snippets.first());
    m_fixture->messages().answerNext(MessageRoutine::kYesResult);
    m_fixture->control<QAbstractButton>(Main::kDeleteSnippetButton)->click();
    const QList<ScriptedMessages::Shown> shown = m_fixture->messages().takeShown();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().text == u"删除失败！"_s, damage == Damage::InSnippetPages);
    m_fixture->destroyWindow();
    QVERIFY(library.reopen());
    QCOMPARE(library.value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), damage == Damage::None ? 15999 : 16000);
}

void TestStartCheck::changeWaitsForTheCheckThatAnotherProcessHoldsOff_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("heldBeyondTheWait");
    QTest::newRow("intact") << Damage::None << false;
    QTest::newRow("a snippet page damaged") << Damage::InSnippetPages << false;
    QTest::newRow("intact, the lock held beyond the wait") << Damage::None << true;
}

// Another process holds the file locked as the window shows, so the check cannot read it yet; the
// user deletes a snippet meanwhile. The check waits for the lock instead of calling the file
// damaged, the delete waits for the check with the window painting, and then is done or refused.
// A lock that outlasts the change's wait leaves the change refused, with nothing written, and the
// check passes once the lock goes.
void TestStartCheck::changeWaitsForTheCheckThatAnotherProcessHoldsOff()
{
    QFETCH(Damage, damage);
    QFETCH(bool, heldBeyondTheWait);
    QByteArray before;
    makeLargeLibrary(damage, &before);
    QVERIFY(!QTest::currentTestFailed());
    TestLibrary &library = m_fixture->library();

    HelperProcess holder;
    QVERIFY(m_fixture->start([&] {
        const int category = m_fixture->itemNamed(SyntheticLibrary::categoryName(0));
        m_fixture->tree()->setCurrentIndex(m_fixture->items().indexOfItem(category));
        m_fixture->tree()->expand(m_fixture->items().indexOfItem(category));
        const QList<int> snippets = m_fixture->items().childItems(category);
        QVERIFY(!snippets.isEmpty());
        m_fixture->tree()->setCurrentIndex(m_fixture->items().indexOfItem(snippets.first()));
        QVERIFY(holder.start({u"hold-lock"_s, library.path(), u"exclusive"_s}));
        QCOMPARE(holder.nextLine(), u"locked"_s);
    }));
    auto *watch = m_fixture->window().findChild<LibraryDamageWatch *>();
    QVERIFY(watch);
    QVERIFY(!watch->isDone());

    // The lock goes a while after the click, while the delete waits; or only once the delete has
    // given up waiting (at the latest after the tests' patience, should it never give up).
    bool released = false;
    QTimer release;
    release.setSingleShot(true);
    connect(&release, &QTimer::timeout, this, [&] {
        released = true;
        holder.writeLine({});
    });
    release.start(heldBeyondTheWait ? kPatienceMs : 1500);
    WaitWatch painted;
    QElapsedTimer waited;
    waited.start();
    m_fixture->messages().answerNext(MessageRoutine::kYesResult);
    m_fixture->control<QAbstractButton>(Main::kDeleteSnippetButton)->click();
    QVERIFY2(painted.paintsWhileBusy() > 0, "the window did not paint while the delete waited for the check");
    if (heldBeyondTheWait) {
        QVERIFY2(!released, "the delete waited for the lock to go");
        QVERIFY(waited.elapsed() >= DbConnection::kCheckKeptOutMs);
        QVERIFY(!watch->isDone());
        const QList<ScriptedMessages::Shown> shown = m_fixture->messages().takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).text, u"删除失败！"_s);
        QCOMPARE(library.bytes(), before);
        QCOMPARE(backups(), QStringList());
        release.stop();
        holder.writeLine({});
        QVERIFY(holder.finish());
        QTRY_VERIFY_WITH_TIMEOUT(watch->isDone(), kPatienceMs);
        QCOMPARE(m_fixture->messages().takeShown(), QList<ScriptedMessages::Shown>());
        m_fixture->destroyWindow();
        QCOMPARE(library.bytes(), before);
        return;
    }
    QVERIFY(watch->isDone());
    QVERIFY(holder.finish());

    const QList<ScriptedMessages::Shown> shown = m_fixture->messages().takeShown();
    QCOMPARE(shown.size(), damage == Damage::None ? 1 : 3);
    if (damage == Damage::InSnippetPages) {
        QCOMPARE(shown.at(1).text, LibraryDamageWatch::kDamagedText);
        QCOMPARE(shown.at(2).text, u"删除失败！"_s);
        // Nothing at all was written: neither into the library nor a backup of what was not deleted.
        QCOMPARE(backups(), QStringList());
        m_fixture->destroyWindow();
        QCOMPARE(library.bytes(), before);
        return;
    }
    QCOMPARE(backups().size(), 1);
    m_fixture->destroyWindow();
    QVERIFY(library.reopen());
    QCOMPARE(library.value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), 15999);
}

// A change that waits for the check gives up only while another process's lock keeps the check
// out: the check tells that it is in as soon as it holds the file, not once it has read all of it.
void TestStartCheck::checkTellsItIsInBeforeItReads()
{
    QByteArray before;
    makeLargeLibrary(Damage::None, &before);
    QVERIFY(!QTest::currentTestFailed());
    const QString path = m_fixture->library().path();
    HelperProcess holder;
    QVERIFY(holder.start({u"hold-lock"_s, path, u"exclusive"_s}));
    QCOMPARE(holder.nextLine(), u"locked"_s);

    QStringList told;
    BackgroundCheck check(path);
    connect(&check, &BackgroundCheck::keptOut, this,
            [&told](bool keptOut) { told.append(keptOut ? u"kept out"_s : u"in"_s); });
    connect(&check, &BackgroundCheck::finished, this,
            [&told](bool intact) { told.append(intact ? u"intact"_s : u"damaged"_s); });
    check.start();
    QTRY_VERIFY_WITH_TIMEOUT(told.contains(u"kept out"_s), kPatienceMs);
    holder.writeLine({});
    QVERIFY(holder.finish());
    QTRY_VERIFY_WITH_TIMEOUT(check.isDone(), kPatienceMs);
    QCOMPARE(told, (QStringList{u"kept out"_s, u"in"_s, u"intact"_s}));
}

QTEST_MAIN(TestStartCheck)
#include "tst_startcheck.moc"
