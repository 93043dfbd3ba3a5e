#include "db/LibraryLocation.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
Q_DECLARE_METATYPE(LibraryLocation::Kind)
Q_DECLARE_METATYPE(LibraryLocation::Problem)

using Kind = LibraryLocation::Kind;
using Problem = LibraryLocation::Problem;

namespace {

QStringList g_logged;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged << message;
}

} // namespace

class TestLibraryLocation : public QObject
{
    Q_OBJECT

public:
    // What stands where the settings file is looked for.
    enum class Settings { Absent, Text, Folder, DanglingLink, LinkLoop, Fifo, Device, Oversized };
    Q_ENUM(Settings)

private slots:
    void uriBecomesDriverParameters_data();
    void uriBecomesDriverParameters();
    void refusesBadUris_data();
    void refusesBadUris();
    void refusalNeverLogsTheSecret();
    void choosesTheLibrary_data();
    void choosesTheLibrary();
    void installedProgramUsesTheDataFolder_data();
    void installedProgramUsesTheDataFolder();
};

void TestLibraryLocation::uriBecomesDriverParameters_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");

    QTest::newRow("every part") << u"postgresql://alice@db.example.org:5433/snippets"_s << u"db.example.org"_s << 5433
                                << u"snippets"_s << u"alice"_s << QString();
    QTest::newRow("short scheme") << u"postgres://db/team"_s << u"db"_s << -1 << u"team"_s << QString() << QString();
    QTest::newRow("nothing: libpq's defaults and environment")
        << u"postgresql://"_s << QString() << -1 << QString() << QString() << QString();
    QTest::newRow("socket folder as the host")
        << u"postgresql://vantrel@%2Ftmp%2Fpg%20sock:5432/vantrel"_s << u"/tmp/pg sock"_s << 5432 << u"vantrel"_s
        << u"vantrel"_s << QString();
    QTest::newRow("host, user and database in the query")
        << u"postgresql:///ignored?host=/var/run/postgresql&user=bob&dbname=lib"_s << u"/var/run/postgresql"_s << -1
        << u"lib"_s << u"bob"_s << QString();
    QTest::newRow("IPv6 host") << u"postgresql://[::1]:6000/x"_s << u"::1"_s << 6000 << u"x"_s << QString()
                               << QString();
    QTest::newRow("Chinese database and user") << u"postgresql://%E5%BC%A0%E4%B8%89@h/%E4%BB%A3%E7%A0%81%E5%BA%93"_s
                                               << u"h"_s << -1 << u"代码库"_s << u"张三"_s << QString();
    QTest::newRow("TLS options pass through")
        << u"postgresql://db.example.org/lib?sslmode=verify-full&sslrootcert=/etc/ssl/team%20ca.pem"_s
        << u"db.example.org"_s << -1 << u"lib"_s << QString()
        << u"sslmode='verify-full';sslrootcert='/etc/ssl/team ca.pem'"_s;
    QTest::newRow("password file and service pass through")
        << u"postgresql://h/lib?passfile=/home/u/.pgpass&service=team"_s << u"h"_s << -1 << u"lib"_s << QString()
        << u"passfile='/home/u/.pgpass';service='team'"_s;
    QTest::newRow("quote and backslash stay inside the value")
        << u"postgresql://h/lib?application_name=it%27s%5Cok"_s << u"h"_s << -1 << u"lib"_s << QString()
        << u"application_name='it\\'s\\\\ok'"_s;
    QTest::newRow("a second key inside a value stays text")
        << u"postgresql://h/lib?sslmode=disable%27%20host%3Devil"_s << u"h"_s << -1 << u"lib"_s << QString()
        << u"sslmode='disable\\' host=evil'"_s;
    QTest::newRow("several hosts with their ports")
        << u"postgresql://a:5432,b:5433/x?target_session_attrs=read-write"_s << u"a,b"_s << -1 << u"x"_s << QString()
        << u"port='5432,5433';target_session_attrs='read-write'"_s;
}

void TestLibraryLocation::uriBecomesDriverParameters()
{
    QFETCH(QString, uri);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, options);

    const LibraryLocation location = LibraryLocation::fromText(uri, QDir::tempPath());
    QVERIFY(location.isValid());
    QCOMPARE(location.problemMessage(), QString());
    QCOMPARE(location.kind(), Kind::Server);
    const LibraryLocation::ServerParameters &server = location.server();
    QCOMPARE(server.hostName, host);
    QCOMPARE(server.port, port);
    QCOMPARE(server.databaseName, database);
    QCOMPARE(server.userName, user);
    QCOMPARE(server.connectOptions, options);
}

void TestLibraryLocation::refusesBadUris_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Problem>("problem");
    QTest::addColumn<QString>("message");

    const QString password = u"数据库地址中不得含有密码！"_s;
    const QString invalid = u"数据库地址无效！"_s;
    QTest::newRow("password after the user")
        << u"postgresql://alice:s3cret@h/lib"_s << Problem::PasswordInUri << password;
    QTest::newRow("empty password after the user")
        << u"postgresql://alice:@h/lib"_s << Problem::PasswordInUri << password;
    QTest::newRow("password option") << u"postgresql://h/lib?sslmode=require&password=s3cret"_s
                                     << Problem::PasswordInUri << password;
    QTest::newRow("password option, encoded name")
        << u"postgres://h/lib?p%61ssword=s3cret"_s << Problem::PasswordInUri << password;
    QTest::newRow("key password option") << u"postgresql://h/lib?sslpassword=s3cret"_s << Problem::PasswordInUri
                                         << password;
    QTest::newRow("port not a number") << u"postgresql://h:port/lib"_s << Problem::InvalidUri << invalid;
    QTest::newRow("port out of range") << u"postgresql://h:70000/lib"_s << Problem::InvalidUri << invalid;
    QTest::newRow("empty port") << u"postgresql://h:/lib"_s << Problem::InvalidUri << invalid;
    QTest::newRow("malformed escape") << u"postgresql://h/li%zzb"_s << Problem::InvalidUri << invalid;
    QTest::newRow("NUL in the database") << u"postgresql://h/li%00b"_s << Problem::InvalidUri << invalid;
    QTest::newRow("bytes that are not UTF-8") << u"postgresql://h/%FF"_s << Problem::InvalidUri << invalid;
    QTest::newRow("option name with a blank")
        << u"postgresql://h/lib?ssl%20mode=require"_s << Problem::InvalidUri << invalid;
    QTest::newRow("option without a value") << u"postgresql://h/lib?sslmode"_s << Problem::InvalidUri << invalid;
    QTest::newRow("semicolon in an option")
        << u"postgresql://h/lib?application_name=a;b"_s << Problem::InvalidUri << invalid;
    QTest::newRow("database name that reads as options")
        << u"postgresql://h/dbname%3Dother%20host%3Devil"_s << Problem::InvalidUri << invalid;
    QTest::newRow("database name that reads as a URI")
        << u"postgresql://h/postgresql:%2F%2Fevil%2Fx"_s << Problem::InvalidUri << invalid;
    QTest::newRow("unclosed IPv6 host") << u"postgresql://[::1/lib"_s << Problem::InvalidUri << invalid;
    QTest::newRow("another scheme") << u"mysql://h/lib"_s << Problem::InvalidUri << invalid;
    QTest::newRow("empty text") << QString() << Problem::InvalidUri << invalid;
}

void TestLibraryLocation::refusesBadUris()
{
    QFETCH(QString, text);
    QFETCH(Problem, problem);
    QFETCH(QString, message);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^library location refused: "_s));
    const LibraryLocation location = LibraryLocation::fromText(text, QDir::tempPath());
    QVERIFY(!location.isValid());
    QCOMPARE(location.problem(), problem);
    QCOMPARE(location.problemMessage(), message);
    QCOMPARE(location.server(), LibraryLocation::ServerParameters());
}

void TestLibraryLocation::refusalNeverLogsTheSecret()
{
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const LibraryLocation inUser = LibraryLocation::fromText(u"postgresql://alice:s3cret@h/lib"_s, {});
    const LibraryLocation inOption = LibraryLocation::fromText(u"postgresql://h/lib?password=s3cret"_s, {});
    const LibraryLocation chosen = LibraryLocation::choose(
        {u"vantrel"_s, LibraryLocation::kLibraryOption, u"postgres://bob:s3cret@h/x"_s}, QDir::tempPath());
    qInstallMessageHandler(previous);

    QCOMPARE(inUser.problem(), Problem::PasswordInUri);
    QCOMPARE(inOption.problem(), Problem::PasswordInUri);
    QCOMPARE(chosen.problem(), Problem::PasswordInUri);
    QCOMPARE(g_logged.size(), 3);
    for (const QString &line : std::as_const(g_logged))
        QVERIFY2(!line.contains(u"s3cret"_s), qPrintable(line));
    QVERIFY(!chosen.description().contains(u"s3cret"_s));
}

void TestLibraryLocation::choosesTheLibrary_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("settingsText");
    QTest::addColumn<Problem>("problem");
    QTest::addColumn<Kind>("kind");
    // For a file: its name in the program's folder. For a server: the database.
    QTest::addColumn<QString>("target");

    const QString option = LibraryLocation::kLibraryOption;
    const QString uri = u"postgresql://team.example.org/shared"_s;
    QTest::newRow("nothing set: db.Mdb beside the program")
        << QStringList() << Settings::Absent << QString() << Problem::None << Kind::File << u"db.Mdb"_s;
    QTest::newRow("command line") << QStringList{option, uri} << Settings::Absent << QString() << Problem::None
                                  << Kind::Server << u"shared"_s;
    QTest::newRow("command line, one word") << QStringList{option + u'=' + uri} << Settings::Absent << QString()
                                            << Problem::None << Kind::Server << u"shared"_s;
    QTest::newRow("other arguments are left to others")
        << QStringList{u"-style"_s, u"fusion"_s, option, uri} << Settings::Absent << QString() << Problem::None
        << Kind::Server << u"shared"_s;
    QTest::newRow("settings file") << QStringList() << Settings::Text << u"library = "_s + uri << Problem::None
                                   << Kind::Server << u"shared"_s;
    QTest::newRow("settings file with comments")
        << QStringList() << Settings::Text
        << u"# the team's library\n\n; shared by all\r\n  library=%1  \r\n"_s.arg(uri) << Problem::None << Kind::Server
        << u"shared"_s;
    QTest::newRow("settings file naming a file beside the program")
        << QStringList() << Settings::Text << u"library = team.Mdb\n"_s << Problem::None << Kind::File << u"team.Mdb"_s;
    QTest::newRow("command line before the settings file")
        << QStringList{option, u"postgres://h/mine"_s} << Settings::Text << u"library = "_s + uri << Problem::None
        << Kind::Server << u"mine"_s;
    QTest::newRow("settings file holding a password")
        << QStringList() << Settings::Text << u"library = postgresql://u:pw@h/shared"_s << Problem::PasswordInUri
        << Kind::File << QString();
    QTest::newRow("settings file with another key")
        << QStringList() << Settings::Text << u"library = %1\ntheme = dark\n"_s.arg(uri) << Problem::InvalidSettingsFile
        << Kind::File << QString();
    QTest::newRow("settings file naming two libraries")
        << QStringList() << Settings::Text << u"library = %1\nlibrary = db.Mdb\n"_s.arg(uri)
        << Problem::InvalidSettingsFile << Kind::File << QString();
    QTest::newRow("settings file naming none") << QStringList() << Settings::Text << u"# nothing\n"_s
                                               << Problem::InvalidSettingsFile << Kind::File << QString();
    QTest::newRow("settings file with a malformed URI")
        << QStringList() << Settings::Text << u"library = postgresql://h:x/y"_s << Problem::InvalidSettingsFile
        << Kind::File << QString();
    QTest::newRow("settings file that cannot be read")
        << QStringList() << Settings::Folder << QString() << Problem::InvalidSettingsFile << Kind::File << QString();
    // Each of these would otherwise open db.Mdb beside the program without a word, never end, or wait.
    QTest::newRow("settings file a link to nothing") << QStringList() << Settings::DanglingLink << QString()
                                                     << Problem::InvalidSettingsFile << Kind::File << QString();
    QTest::newRow("settings file a loop of links")
        << QStringList() << Settings::LinkLoop << QString() << Problem::InvalidSettingsFile << Kind::File << QString();
    QTest::newRow("settings file a FIFO")
        << QStringList() << Settings::Fifo << QString() << Problem::InvalidSettingsFile << Kind::File << QString();
    QTest::newRow("settings file a link to a device")
        << QStringList() << Settings::Device << QString() << Problem::InvalidSettingsFile << Kind::File << QString();
    QTest::newRow("settings file too large")
        << QStringList() << Settings::Oversized << QString() << Problem::InvalidSettingsFile << Kind::File << QString();
    QTest::newRow("settings file naming a path with NUL")
        << QStringList() << Settings::Text << u"library = a"_s + QChar(0) + u"b\n"_s << Problem::InvalidSettingsFile
        << Kind::File << QString();
    QTest::newRow("command line naming a path with NUL")
        << QStringList{option, u"a"_s + QChar(0) + u"b"_s} << Settings::Absent << QString() << Problem::InvalidUri
        << Kind::File << QString();
    QTest::newRow("option without its value")
        << QStringList{option} << Settings::Absent << QString() << Problem::InvalidUri << Kind::File << QString();
    QTest::newRow("option given twice") << QStringList{option, uri, option, uri} << Settings::Absent << QString()
                                        << Problem::InvalidUri << Kind::File << QString();
}

void TestLibraryLocation::choosesTheLibrary()
{
    QFETCH(QStringList, arguments);
    QFETCH(Settings, settings);
    QFETCH(QString, settingsText);
    QFETCH(Problem, problem);
    QFETCH(Kind, kind);
    QFETCH(QString, target);

    const bool linked =
        settings == Settings::DanglingLink || settings == Settings::LinkLoop || settings == Settings::Device;
    if (const auto lacking =
            TestPlatform::missing(linked ? TestPlatform::Feature::SymbolicLinks : TestPlatform::Feature::Fifos);
        lacking && (linked || settings == Settings::Fifo))
        QSKIP(qPrintable(*lacking));
    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    const QString settingsPath = programDir.filePath(LibraryLocation::kSettingsFileName);
    if (settings == Settings::Text) {
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(settingsText.toUtf8()) >= 0);
    } else if (settings == Settings::Folder) {
        QVERIFY(QDir().mkdir(settingsPath));
    } else if (settings == Settings::DanglingLink) {
        QVERIFY(QFile::link(programDir.filePath(u"gone.ini"_s), settingsPath));
    } else if (settings == Settings::LinkLoop) {
        QVERIFY(QFile::link(programDir.filePath(u"other.ini"_s), settingsPath));
        QVERIFY(QFile::link(settingsPath, programDir.filePath(u"other.ini"_s)));
    } else if (settings == Settings::Fifo) {
        QVERIFY(TestPlatform::makeFifo(settingsPath));
    } else if (settings == Settings::Device) {
        QVERIFY(QFile::link(u"/dev/zero"_s, settingsPath));
    } else if (settings == Settings::Oversized) {
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray comment = "# " + QByteArray(78, 'x') + '\n';
        for (qint64 written = 0; written <= LibraryLocation::kSettingsFileMaxBytes; written += comment.size())
            QVERIFY(file.write(comment) == comment.size());
        QVERIFY(file.write("library = db.Mdb\n") > 0);
    }
    if (problem != Problem::None)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^library location refused: "_s));

    const LibraryLocation location = LibraryLocation::choose(QStringList{u"vantrel"_s} + arguments, programDir.path());
    QCOMPARE(location.problem(), problem);
    if (problem != Problem::None)
        return;
    QCOMPARE(location.kind(), kind);
    if (kind == Kind::File)
        QCOMPARE(location.filePath(), programDir.filePath(target));
    else
        QCOMPARE(location.server().databaseName, target);
}

void TestLibraryLocation::installedProgramUsesTheDataFolder_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("libraryBeside");
    QTest::addColumn<bool>("settingsFile");
    QTest::addColumn<bool>("inDataFolder");
    QTest::newRow("installed") << true << false << false << true;
    QTest::newRow("installed, a library beside it") << true << true << false << false;
    QTest::newRow("installed, a settings file beside it") << true << false << true << false;
    QTest::newRow("not installed") << false << false << false << false;
}

void TestLibraryLocation::installedProgramUsesTheDataFolder()
{
    QFETCH(bool, installed);
    QFETCH(bool, libraryBeside);
    QFETCH(bool, settingsFile);
    QFETCH(bool, inDataFolder);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    const auto make = [&](const QString &name, const QByteArray &bytes) {
        QFile file(programDir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (installed)
        QVERIFY(make(LibraryLocation::kInstalledMarkName, QByteArray()));
    if (libraryBeside)
        QVERIFY(make(LibraryLocation::kLibraryFileName, QByteArray()));
    if (settingsFile)
        QVERIFY(make(LibraryLocation::kSettingsFileName, "library = team.Mdb\n"));

    const LibraryLocation location = LibraryLocation::choose({u"vantrel"_s}, programDir.path());
    QVERIFY(location.isValid());
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(!dataFolder.isEmpty() && !dataFolder.startsWith(programDir.path()));
    const QString expected = inDataFolder   ? QDir(dataFolder).filePath(LibraryLocation::kLibraryFileName)
                             : settingsFile ? programDir.filePath(u"team.Mdb"_s)
                                            : programDir.filePath(LibraryLocation::kLibraryFileName);
    QCOMPARE(location.filePath(), expected);
}

QTEST_GUILESS_MAIN(TestLibraryLocation)
#include "tst_librarylocation.moc"
