// The program on the library the command line or the settings file names: refused with its message
// and ended, or running on a database on a server.

#include "support/PgCluster.h"
#include "support/ScriptedMessages.h"

#include "app/Program.h"
#include "db/LibraryLocation.h"
#include "db/Schema.h"
#include "support/Patience.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Given { CommandLine, SettingsFile };

struct Choice {
    Given given;
    // The location, or for a settings file its whole text.
    QString text;
    QString message;
};

} // namespace

Q_DECLARE_METATYPE(Choice)

class TestLibraryChoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedLocationEndsTheProgram_data();
    void refusedLocationEndsTheProgram();
    void programRunsOnTheServerNamedInItsSettings();

private:
    PgCluster m_cluster;
};

void TestLibraryChoice::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.errorString()));
    QString error;
    QVERIFY2(Schema::createServerLibrary(LibraryLocation::fromText(m_cluster.uri(), {}).server(), &error),
             qPrintable(error));
}

void TestLibraryChoice::refusedLocationEndsTheProgram_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::newRow("password in the URI") << Choice{
        Given::CommandLine, u"postgresql://alice:secret@db.example.org/snippets"_s, u"数据库地址中不得含有密码！"_s};
    QTest::newRow("another scheme") << Choice{Given::CommandLine, u"mysql://db/snippets"_s, u"数据库地址无效！"_s};
    QTest::newRow("server out of reach") << Choice{
        Given::CommandLine, u"postgresql://vantrel@%2Fno%2Fsuch%2Ffolder/vantrel"_s, u"连接数据库失败！"_s};
    QTest::newRow("settings file without a library")
        << Choice{Given::SettingsFile, u"colour = blue\n"_s, u"设置文件无效！"_s};
    QTest::newRow("settings file with a password")
        << Choice{Given::SettingsFile, u"library = postgresql://a@h/d?password=x\n"_s, u"数据库地址中不得含有密码！"_s};
}

void TestLibraryChoice::refusedLocationEndsTheProgram()
{
    QFETCH(Choice, choice);
    QTemporaryDir dir;
    QStringList arguments{u"vantrel"_s};
    if (choice.given == Given::CommandLine) {
        arguments << LibraryLocation::kLibraryOption << choice.text;
    } else {
        QFile settings(dir.filePath(LibraryLocation::kSettingsFileName));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(choice.text.toUtf8());
    }
    ScriptedMessages messages;
    QCOMPARE_NE(runProgram(dir.path(), messages.routine(), arguments), 0);
    QCOMPARE(messages.shown(), (QList<ScriptedMessages::Shown>{{choice.message, 16, u"提示"_s}}));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestLibraryChoice::programRunsOnTheServerNamedInItsSettings()
{
    QTemporaryDir dir;
    QFile settings(dir.filePath(LibraryLocation::kSettingsFileName));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(u"# the team's library\nlibrary = %1\n"_s.arg(m_cluster.uri()).toUtf8());
    settings.close();
    ScriptedMessages messages;
    bool shown = false;
    QTimer::singleShot(0, this, [&shown] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow(), kPatienceMs);
        shown = true;
        QApplication::activeWindow()->close();
    });
    QCOMPARE(runProgram(dir.path(), messages.routine(), {u"vantrel"_s}), 0);
    QVERIFY(shown);
    QVERIFY(messages.shown().isEmpty());
    // No file library was made beside the program, and no daily copy of one.
    QVERIFY(!QFile::exists(dir.filePath(LibraryLocation::kLibraryFileName)));
}

QTEST_MAIN(TestLibraryChoice)
#include "tst_librarychoice.moc"
