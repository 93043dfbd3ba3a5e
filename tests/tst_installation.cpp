// The program as installed: what `cmake --install` puts where, the tool's shell completion, and
// where an installed program, whose folder it may not write to, finds its library.

#include "db/LibraryLocation.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The user that runs the program when the tests run as root, who may write anywhere.
constexpr const char *kUnprivilegedUser = "vantrel-pg";

const QString kLibrary = u"db.Mdb"_s;

// NotALibrary is a file under the library's name that can't be opened as one. It tells a folder
// that was looked into, which ends in a failure, from one that was passed over.
enum class Present { None, Library, NotALibrary };

// What lies in the program's folder and in the user's data folder, and what the program does.
struct Folders {
    Present inProgramFolder;
    Present inDataFolder;
    bool settingsInDataFolder;
    // The messages expected, in order. An empty list also stands for a good start with exit code
    // 0.
    QStringList messages;
};

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// None makes nothing. QVERIFY returns from this helper only, so a caller that depends on the file
// must ask QTest::currentTestFailed() afterwards.
void makeFile(const QString &path, Present present)
{
    if (present == Present::Library) {
        QString error;
        QVERIFY2(Schema::createLibrary(path, &error), qPrintable(error));
    } else if (present == Present::NotALibrary) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no library at all");
    }
}

} // namespace

Q_DECLARE_METATYPE(Folders)

class TestInstallation : public QObject
{
    Q_OBJECT

private slots:
    void installPutsEveryFileInItsPlace();
    void completionKnowsTheToolsVerbs_data();
    void completionKnowsTheToolsVerbs();
    void dataFolderStandsInForAProgramFolderNoOneMayWrite_data();
    void dataFolderStandsInForAProgramFolderNoOneMayWrite();
    void writableProgramFolderKeepsItsLibrary();

private:
    QTemporaryDir m_prefix;
};

void TestInstallation::installPutsEveryFileInItsPlace()
{
    QProcess install;
    // With both channels merged, the text reported for a failed install includes what went to
    // standard error.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QString::fromUtf8(VANTREL_CMAKE),
                  {u"--install"_s, QString::fromUtf8(VANTREL_BUILD_DIR), u"--prefix"_s, m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    const QDir prefix(m_prefix.path());
    for (const QString &program : {u"bin/vantrel"_s, u"bin/vantrel-db"_s, u"bin/vantrel-access-reader"_s})
        QVERIFY2(QFileInfo(prefix.filePath(program)).isExecutable(), qPrintable(program));
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString icon = u"share/icons/hicolor/%1x%1/apps/vantrel.png"_s.arg(size);
        // A missing or unreadable icon gives a null image of size 0 x 0, so this comparison covers
        // both its presence and its real size.
        QCOMPARE(QImage(prefix.filePath(icon)).size(), QSize(size, size));
    }
    QFile desktop(prefix.filePath(u"share/applications/vantrel.desktop"_s));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    // The line breaks on both sides make these whole lines: Exec=vantrel-db would not do.
    QVERIFY(entry.contains("\nExec=vantrel\n") && entry.contains("\nIcon=vantrel\n"));
    QFile manual(prefix.filePath(u"share/man/man1/vantrel-db.1"_s));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    QVERIFY(manual.readAll().startsWith(".TH VANTREL-DB 1"));
    QVERIFY(QFileInfo::exists(prefix.filePath(u"share/bash-completion/completions/vantrel-db"_s)));
    QVERIFY(QFileInfo::exists(prefix.filePath(u"share/vantrel/skinh.She"_s)));

    // The installed tool runs from where it was put.
    QProcess tool;
    tool.start(prefix.filePath(u"bin/vantrel-db"_s), {u"--help"_s});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
}

// Each row is a command line as typed so far, whose last word is to be completed. The completions
// stand in sorted order, since the test sorts what bash offers before comparing.
void TestInstallation::completionKnowsTheToolsVerbs_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("completions");
    QTest::newRow("a verb") << u"vantrel-db ex"_s << QStringList{u"export"_s};
    QTest::newRow("both imports") << u"vantrel-db imp"_s << QStringList{u"import"_s, u"import-access"_s};
    QTest::newRow("the Access import's options")
        << u"vantrel-db import-access db.Mdb old.mdb --"_s
        << QStringList{u"--accept-short"_s,  u"--dry-run"_s,    u"--help"_s,
                       u"--jet3-codepage"_s, u"--time-limit"_s, u"--version"_s};
    QTest::newRow("every verb starting so") << u"vantrel-db c"_s << QStringList{u"check"_s, u"create"_s};
    QTest::newRow("an option of its verb")
        << u"vantrel-db create db.Mdb --s"_s << QStringList{u"--sample"_s, u"--seed"_s, u"--synthetic"_s};
    QTest::newRow("the search's options")
        << u"vantrel-db find db.Mdb --"_s
        << QStringList{u"--desc"_s, u"--help"_s, u"--json"_s, u"--name"_s, u"--notes"_s, u"--text"_s, u"--version"_s};
    // --s fits --sample, --seed and --synthetic of create, yet find must offer none of them.
    QTest::newRow("no option of another verb") << u"vantrel-db find db.Mdb --s"_s << QStringList{};
    QTest::newRow("a value of an option") << u"vantrel-db export db.Mdb --format m"_s << QStringList{u"markdown"_s};
    QTest::newRow("a field") << u"vantrel-db show db.Mdb 1 --field c"_s << QStringList{u"code"_s, u"constants"_s};
}

// Runs the completion function in a real bash, with the variables set that bash itself would fill
// in. The argument after the script text becomes $0, so the completion script's path is $1 and the
// words are $2. $2 is split at blanks, and the last word is the one to complete: "vantrel-db ex"
// gives two words and COMP_CWORD 1.
void TestInstallation::completionKnowsTheToolsVerbs()
{
    QFETCH(QString, words);
    QFETCH(QStringList, completions);
    const QString script = QFINDTESTDATA("../resources/completion/vantrel-db");
    QVERIFY(!script.isEmpty());
    QProcess bash;
    bash.setWorkingDirectory(QDir::tempPath());
    bash.start(u"bash"_s, {u"-c"_s,
                           u"source \"$1\"; COMP_WORDS=($2); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                           u"_vantrel_db; printf '%s\\n' \"${COMPREPLY[@]}\""_s,
                           u"bash"_s, script, words});
    QVERIFY(bash.waitForFinished(30000));
    QCOMPARE(bash.exitCode(), 0);
    // With nothing to offer, printf still writes one empty line; skipping empty parts turns that
    // into an empty list.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    QCOMPARE(offered, completions);
}

void TestInstallation::dataFolderStandsInForAProgramFolderNoOneMayWrite_data()
{
    QTest::addColumn<Folders>("folders");
    const QStringList failed{u"连接数据库失败！"_s};
    QTest::newRow("library in the data folder") << Folders{Present::None, Present::Library, false, {}};
    // As specified, a library beside the program wins: the data folder is not even looked at.
    QTest::newRow("library beside the program wins") << Folders{Present::Library, Present::NotALibrary, false, {}};
    QTest::newRow("a settings file in the data folder names the library")
        << Folders{Present::None, Present::None, true, {}};
    // The program never makes a library, here neither.
    QTest::newRow("no library anywhere") << Folders{Present::None, Present::None, false, failed};
    QTest::newRow("no library in the data folder") << Folders{Present::None, Present::NotALibrary, false, failed};
}

// The program itself (the helper's start, as the program starts) as a user who may not write to
// the program's folder: as root that is a user of its own, since root may write anywhere.
void TestInstallation::dataFolderStandsInForAProgramFolderNoOneMayWrite()
{
    QFETCH(Folders, folders);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir top(root.path());
    // home serves as XDG_DATA_HOME, so home/vantrel is the user's data folder. elsewhere lies
    // outside both folders and is reached only through the settings file.
    QVERIFY(top.mkpath(u"bin"_s) && top.mkpath(u"home/vantrel"_s) && top.mkpath(u"elsewhere"_s));
    const QString programFolder = top.filePath(u"bin"_s);
    const QString dataFolder = top.filePath(u"home/vantrel"_s);
    makeFile(QDir(programFolder).filePath(kLibrary), folders.inProgramFolder);
    makeFile(QDir(dataFolder).filePath(kLibrary), folders.inDataFolder);
    if (folders.settingsInDataFolder) {
        makeFile(top.filePath(u"elsewhere/team.Mdb"_s), Present::Library);
        QFile settings(QDir(dataFolder).filePath(u"vantrel.ini"_s));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The path counts from the settings file's folder: from home/vantrel two steps up lead to
        // the root, then down to elsewhere/team.Mdb. Taken from the working directory, which is
        // the root itself, it would miss.
        settings.write("library = ../../elsewhere/team.Mdb\n");
    }
    if (QTest::currentTestFailed())
        return;

    QProcess program;
    QStringList environment = QProcess::systemEnvironment();
    environment << u"XDG_DATA_HOME="_s + top.filePath(u"home"_s) << u"QT_QPA_PLATFORM=offscreen"_s;
    program.setEnvironment(environment);
    program.setWorkingDirectory(root.path());
    const QStringList arguments{u"start"_s, programFolder};
    const QString helper = QString::fromUtf8(VANTREL_TEST_HELPER);
    // QTemporaryDir makes its folder for its owner alone, so root first opens it for others to
    // enter, then hands over what the user needs to own. bin is not among the folders handed over.
    if (runningAsRoot()) {
        const passwd *user = ::getpwnam(kUnprivilegedUser);
        if (!user)
            QFAIL(qPrintable(u"the user %1 that stands for one who may not write to the program's folder is "
                             u"missing; scripts/test makes it"_s.arg(QString::fromLatin1(kUnprivilegedUser))));
        // Root keeps the program's folder; the user may enter every folder and write only the data folder.
        QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
        for (const QString &folder : {u"home"_s, u"home/vantrel"_s, u"elsewhere"_s}) {
            const QByteArray path = QFile::encodeName(top.filePath(folder));
            QVERIFY(::chown(path.constData(), user->pw_uid, user->pw_gid) == 0);
        }
        // Files keep the owner that made them, so the library and the settings file are handed
        // over one by one.
        for (const QString &file : QDir(dataFolder).entryList(QDir::Files))
            QVERIFY(::chown(QFile::encodeName(QDir(dataFolder).filePath(file)).constData(), user->pw_uid,
                            user->pw_gid) == 0);
        // The -- ends runuser's own options; the helper and its arguments follow as separate
        // words, with no shell in between.
        program.start(u"runuser"_s,
                      QStringList{u"-u"_s, QString::fromLatin1(kUnprivilegedUser), u"--"_s, helper} + arguments);
    } else {
        // Here the folder's own owner runs the program, so write permission is taken from the
        // folder itself. The library was put in it beforehand, as no new file can be made there
        // from now on.
        QVERIFY(QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        program.start(helper, arguments);
    }
    // Shows that the setup took hold. Root is let through, because for root the folder counts as
    // writable whatever its permissions.
    QVERIFY(!QFileInfo(programFolder).isWritable() || runningAsRoot());
    QVERIFY(program.waitForFinished(60000));
    // Write permission comes back, or QTemporaryDir could not remove the library from the folder
    // when it is destroyed.
    QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    QStringList messages;
    // Lines without the mark are passed over. "MESSAGE " is 8 characters long, so sliced(8) leaves
    // the text alone.
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"MESSAGE "_s))
            messages << line.sliced(8);
    }
    QCOMPARE(messages, folders.messages);
    QCOMPARE(program.exitCode(), folders.messages.isEmpty() ? 0 : 1);
    // Nothing was made in the program's folder, and no library where there was none.
    QStringList expectedBeside;
    if (folders.inProgramFolder != Present::None)
        expectedBeside << kLibrary;
    // Listing all entries, not just files, also catches a subfolder made there.
    QCOMPARE(QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expectedBeside);
    // This holds for NotALibrary as well: that file must still be there after the failed start.
    QCOMPARE(QFileInfo::exists(QDir(dataFolder).filePath(kLibrary)), folders.inDataFolder != Present::None);
}

void TestInstallation::writableProgramFolderKeepsItsLibrary()
{
    // A folder the program may write to is its own, library or not: the data folder is not used.
    QTemporaryDir programFolder;
    QCOMPARE(LibraryLocation::dataFolder(programFolder.path()), programFolder.path());
    // The file need not exist yet: the folder is still empty here, and its path is chosen all the
    // same.
    QCOMPARE(LibraryLocation::choose({u"vantrel"_s}, programFolder.path()).filePath(),
             QDir(programFolder.path()).filePath(kLibrary));
    // Permissions don't hold root back, so the unwritable folder below can't be set up for it.
    if (runningAsRoot())
        return;
    // Not writable, but holding a library: still the program's own.
    QString error;
    // The library is made while the folder can still be written to.
    QVERIFY2(Schema::createLibrary(QDir(programFolder.path()).filePath(kLibrary), &error), qPrintable(error));
    QVERIFY(QFile::setPermissions(programFolder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QCOMPARE(LibraryLocation::dataFolder(programFolder.path()), programFolder.path());
    // Given back so that the temporary folder can be removed with its library.
    QFile::setPermissions(programFolder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QTEST_MAIN(TestInstallation)
#include "tst_installation.moc"
