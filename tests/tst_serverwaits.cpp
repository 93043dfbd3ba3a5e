// The program on a server library that keeps it waiting: a row another client has locked, a server
// that stops answering. Each wait ends within its time limit with the handler's failure message,
// and the window goes on painting, with the busy cursor, while it lasts.

#include "support/DialogUser.h"
#include "support/PgCluster.h"
#include "support/ScriptedMessages.h"
#include "support/WaitWatch.h"

#include "app/MainWindow.h"
#include "app/MainWindowControls.h"
#include "db/DbConnection.h"
#include "db/LibraryLocation.h"
#include "db/Schema.h"
#include "db/ServerTimeLimits.h"
#include "dialogs/CategoryManagerControls.h"
#include "dialogs/SnippetEntryControls.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;
namespace Entry = SnippetEntryControls;

using Messages = QList<ScriptedMessages::Shown>;

namespace {

ScriptedMessages::Shown error(const QString &text)
{
    return {text, MessageRoutine::kErrorStyle, u"提示"_s};
}

} // namespace

class TestServerWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowLockedByAnotherClientFailsWithinTheLockWait();
    void stoppedServerFailsWithinTheConnectLimit();

private:
    // A session of another client; the test's own statements.
    QSqlDatabase otherClient();
    bool otherRuns(const QString &statement);
    QString categoryName();
    bool startWindow();

    PgCluster m_cluster;
    QTemporaryDir m_programDir;
    ScriptedMessages m_messages;
    std::unique_ptr<MainWindow> m_window;
    const QString m_otherName = u"other-client"_s;
};

void TestServerWaits::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.errorString()));
}

// Builds the library anew for each test, with 甲 as its single category, and drops messages left
// from the test before, so that takeShown() later gives only what the test itself caused.
void TestServerWaits::init()
{
    QVERIFY2(m_cluster.execute(QString::fromLatin1(PgCluster::kDatabase),
                               {u"DROP TABLE IF EXISTS \"源码数据库\", \"分类名称\""_s}),
             qPrintable(m_cluster.errorString()));
    QString error;
    QVERIFY2(Schema::createServerLibrary(LibraryLocation::fromText(m_cluster.uri(), {}).server(), &error),
             qPrintable(error));
    QVERIFY(m_cluster.execute(QString::fromLatin1(PgCluster::kDatabase),
                              {u"INSERT INTO \"分类名称\" (\"名称分类\") VALUES ('甲')"_s}));
    m_messages.takeShown();
}

void TestServerWaits::cleanup()
{
    // Never leave the server stopped: it could not be shut down.
    m_cluster.pause(false);
    m_window.reset();
    {
        // The block ends the handle's life before removeDatabase(), which warns about a connection
        // still in use.
        QSqlDatabase db = QSqlDatabase::database(m_otherName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_otherName);
}

// Adds the connection on first use and opens it again if it was closed. The result of open() is
// not passed on: callers learn of a failure from isOpen() or from their statement.
QSqlDatabase TestServerWaits::otherClient()
{
    QSqlDatabase db = QSqlDatabase::database(m_otherName, false);
    if (!db.isValid())
        db = DbConnection::addServerConnection(m_otherName, LibraryLocation::fromText(m_cluster.uri(), {}).server());
    if (!db.isOpen())
        db.open();
    return db;
}

// Statements share one session, so a transaction begun by one call stays open, with its locks,
// until a later call ends it.
bool TestServerWaits::otherRuns(const QString &statement)
{
    QSqlQuery query(otherClient());
    if (query.exec(statement))
        return true;
    qWarning() << statement << query.lastError().text();
    return false;
}

// An ordinary SELECT is not held up by a row lock, so this can be asked while 甲 is locked. A null
// string means no row or a failed query.
QString TestServerWaits::categoryName()
{
    QSqlQuery query(otherClient());
    return query.exec(u"SELECT \"名称分类\" FROM \"分类名称\""_s) && query.next() ? query.value(0).toString()
                                                                                  : QString();
}

bool TestServerWaits::startWindow()
{
    m_window = std::make_unique<MainWindow>(m_programDir.path(), LibraryLocation::fromText(m_cluster.uri(), {}),
                                            m_messages.routine());
    if (!m_window->OnMainWindowCreated())
        return false;
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get());
}

void TestServerWaits::rowLockedByAnotherClientFailsWithinTheLockWait()
{
    QVERIFY(startWindow());
    // Another client holds the category's row, as a rename of its own would, for longer than any
    // change may wait.
    QVERIFY(otherRuns(u"BEGIN"_s));
    // FOR UPDATE locks the row until this session's transaction ends; an update from the program's
    // session has to wait for it.
    QVERIFY(otherRuns(u"SELECT * FROM \"分类名称\" FOR UPDATE"_s));

    auto *launcher = m_window->findChild<QPushButton *>(Main::kCategoryManagerButton);
    // The same rename twice over: first against the lock, then after the ROLLBACK at the end of
    // the first pass. The second success shows that the lock alone stood in the way and that the
    // program can go on after the failure.
    for (const bool locked : {true, false}) {
        WaitWatch watch;
        qint64 elapsed = 0;
        // Answers the question that comes before the rename; with the result message that makes
        // the two messages expected below.
        m_messages.answerNext(MessageRoutine::kYesResult);
        QVERIFY(DialogUser::whileOpen(launcher, [&](QDialog *dialog) {
            DialogUser::pickRow(dialog, DialogUser::rowNamed(dialog, u"甲"_s));
            DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kRenameToBox), u"乙"_s);
            QElapsedTimer timer;
            // Times the press alone, which returns once the rename has ended, and not the opening
            // of the dialog.
            timer.start();
            DialogUser::press(dialog, Manager::kRenameButton);
            elapsed = timer.elapsed();
        }));
        const Messages shown = m_messages.takeShown();
        QCOMPARE(shown.size(), 2);
        if (locked) {
            QCOMPARE(shown.last(), error(u"严重错误！"_s));
            // Two seconds on top of the limit leave room for everything but the wait itself.
            QVERIFY2(elapsed <= ServerTimeLimits::kLockWaitMs + 2000, qPrintable(QString::number(elapsed)));
            QVERIFY2(watch.paintsWhileBusy() > 0, "the window did not paint while the change waited");
            QCOMPARE(categoryName(), u"甲"_s);
            QVERIFY(otherRuns(u"ROLLBACK"_s));
        } else {
            QCOMPARE(shown.last().text, u"修改成功！"_s);
            QCOMPARE(categoryName(), u"乙"_s);
        }
    }
    QVERIFY(!WaitWatch::busyCursorShown());
}

void TestServerWaits::stoppedServerFailsWithinTheConnectLimit()
{
    QVERIFY(startWindow());
    // Opened before the pause, since the statement that ends the program's session needs a session
    // that is already there.
    QVERIFY(otherClient().isOpen());
    auto *entry = m_window->findChild<QPushButton *>(Main::kAddSnippetButton);
    QVERIFY(DialogUser::whileOpen(entry, [&](QDialog *dialog) {
        QVERIFY(DialogUser::fillInSnippet(dialog, {0, u"新"_s, u"甲"_s, u"code"_s, {}, {}, {}, {}}));
        // The server stops taking connections, and the program's session ends: the first save finds
        // it gone, the second connects again.
        QVERIFY2(m_cluster.pause(true), qPrintable(m_cluster.errorString()));
        // pg_backend_pid() spares the session that runs the statement; the database filter leaves
        // sessions on other databases alone.
        QVERIFY(otherRuns(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                          u"AND datname = current_database()"_s));
        DialogUser::press(dialog, Entry::kAddButton);
        // takeShown() also empties the list, so each comparison here sees the message of its own
        // save alone.
        QCOMPARE(m_messages.takeShown(), Messages{error(u"失败"_s)});
        WaitWatch watch;
        QElapsedTimer timer;
        timer.start();
        DialogUser::press(dialog, Entry::kAddButton);
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(m_messages.takeShown(), Messages{error(u"失败"_s)});
        QVERIFY2(elapsed <= ServerTimeLimits::kConnectSeconds * 1000 + 3000, qPrintable(QString::number(elapsed)));
        QVERIFY2(watch.paintsWhileBusy() > 0, "the window did not paint while the connection was tried");

        // A program started meanwhile is told within the limit that the library cannot be reached.
        timer.start();
        // A second window beside the first, while the server is still paused; its
        // OnMainWindowCreated() has to give up and return false.
        MainWindow another(m_programDir.path(), LibraryLocation::fromText(m_cluster.uri(), {}), m_messages.routine());
        QVERIFY(!another.OnMainWindowCreated());
        QVERIFY2(timer.elapsed() <= ServerTimeLimits::kConnectSeconds * 1000 + 3000,
                 qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(m_messages.takeShown(), Messages{error(u"连接数据库失败！"_s)});

        // So is the companion tool.
        timer.start();
        QProcess tool;
        tool.start(QString::fromUtf8(VANTREL_DB_TOOL), {u"find"_s, m_cluster.uri(), u"--name"_s, u"新"_s});
        // Waits longer than the limit checked below, 10 seconds over against 3, so that a tool
        // somewhat too slow is reported with its time and not as unfinished.
        QVERIFY(tool.waitForFinished(ServerTimeLimits::kConnectSeconds * 1000 + 10000));
        // The tool has to report the failure itself, with exit code 1, as opposed to crashing.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(timer.elapsed() <= ServerTimeLimits::kConnectSeconds * 1000 + 3000,
                 qPrintable(QString::number(timer.elapsed())));

        // Once the server answers again, the next save connects and is stored.
        QVERIFY(m_cluster.pause(false));
        // The boxes are not filled in again: the two failed saves must have left the entry as it
        // was.
        DialogUser::press(dialog, Entry::kAddButton);
        QCOMPARE(m_messages.takeShown(),
                 (Messages{{u"数据入库成功！"_s, MessageRoutine::kInformationStyle, u"提示"_s}}));
    }));
    QVERIFY(!WaitWatch::busyCursorShown());
}

QTEST_MAIN(TestServerWaits)
#include "tst_serverwaits.moc"
