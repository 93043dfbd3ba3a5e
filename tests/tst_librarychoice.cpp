// The program on the library the command line or the settings file names: refused with its message
// and ended, or running on a database on a server.

#include "support/PgCluster.h"
#include "support/ScriptedMessages.h"

#include "app/Program.h"
#include "db/LibraryLocation.h"
#include "db/Schema.h"
#include "support/ProgramWindow.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// A FIFO is made in the program's folder under the name given, and named on the command line.
enum class Given { CommandLine, SettingsFile, Fifo };

struct Choice {
    Given given;
    // The location, or for a settings file its whole text.
    QString text;
    QString message;
};

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program as a user starts it from a shell; with no display at all unless withDisplay.
ProgramRun runProgramProcess(const QStringList &arguments, bool withDisplay)
{
    QTemporaryDir runtime;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        environment.remove(name);
    // Without a display, a window system that is reached ends the program with an abort.
    environment.insert(u"QT_QPA_PLATFORM"_s, withDisplay ? u"offscreen"_s : u"xcb"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(runtime.path());
    program.start(QString::fromUtf8(VANTREL_PROGRAM), arguments);
    // A program that took the line for a start waits at its window; that is the failure seen here.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    if (program.exitStatus() != QProcess::NormalExit)
        return {};
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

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
    void commandLineIsAnswered_data();
    void commandLineIsAnswered();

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
    // Neither is read: /dev/zero would fill the memory, a FIFO keep the start waiting for a writer.
    QTest::newRow("library a device") << Choice{Given::CommandLine, u"/dev/zero"_s, u"连接数据库失败！"_s};
    QTest::newRow("library a FIFO") << Choice{Given::Fifo, u"fifo.Mdb"_s, u"连接数据库失败！"_s};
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
    } else if (choice.given == Given::Fifo) {
        QVERIFY(TestPlatform::makeFifo(dir.filePath(choice.text)));
        arguments << LibraryLocation::kLibraryOption << dir.filePath(choice.text);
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
    onProgramWindow(this, [&shown](QWidget *window) {
        shown = true;
        window->close();
    });
    QCOMPARE(runProgram(dir.path(), messages.routine(), {u"vantrel"_s}), 0);
    QVERIFY(shown);
    QVERIFY(messages.shown().isEmpty());
    // No file library was made beside the program, and no daily copy of one.
    QVERIFY(!QFile::exists(dir.filePath(LibraryLocation::kLibraryFileName)));
}

void TestLibraryChoice::commandLineIsAnswered_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // The beginning of what it writes on stdout, or all it writes on stderr.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString help = u"Usage: vantrel [options]\n"_s;
    const QString usage = u"\nUsage: vantrel [options] (vantrel --help tells more)\n"_s;
    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << help << QString();
    QTest::newRow("-h beside a library") << QStringList{u"--library"_s, u"x.Mdb"_s, u"-h"_s} << 0 << help << QString();
    QTest::newRow("--help-all beside a mistake")
        << QStringList{u"--bogus"_s, u"--help-all"_s} << 0 << help << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << u"vantrel "_s << QString();
    QTest::newRow("-v beside Qt's own option")
        << QStringList{u"-style"_s, u"fusion"_s, u"-v"_s} << 0 << u"vantrel "_s << QString();
    QTest::newRow("an unknown option") << QStringList{u"--bogus"_s} << 2 << QString()
                                       << u"vantrel: Unknown option 'bogus'."_s + usage;
    QTest::newRow("a misspelt option") << QStringList{u"--libary=db.Mdb"_s} << 2 << QString()
                                       << u"vantrel: Unknown option 'libary'."_s + usage;
    QTest::newRow("a library without the option")
        << QStringList{u"db.Mdb"_s} << 2 << QString()
        << u"vantrel: takes no arguments, only options; a library is chosen with --library LOCATION"_s + usage;
    QTest::newRow("--library without a value")
        << QStringList{u"--library"_s} << 2 << QString() << u"vantrel: Missing value after '--library'."_s + usage;
}

// Help and the version answer and end, without a display; a wrong line is refused with a usage
// line before any window or library is reached.
void TestLibraryChoice::commandLineIsAnswered()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const ProgramRun run = runProgramProcess(arguments, status != 0);
    QCOMPARE(run.exitCode, status);
    QCOMPARE(run.err, err);
    QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
    if (out == u"vantrel "_s)
        QVERIFY2(QRegularExpression(u"^vantrel \\d+\\.\\d+\n$"_s).match(run.out).hasMatch(), qPrintable(run.out));
    else if (!out.isEmpty())
        QVERIFY2(run.out.contains(u"--library <LOCATION>"_s) && run.out.contains(u"--version"_s), qPrintable(run.out));
}

QTEST_MAIN(TestLibraryChoice)
#include "tst_librarychoice.moc"
