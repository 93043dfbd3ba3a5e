#include "support/HelperProcess.h"
#include "support/ToolRun.h"
#include "support/TestLibrary.h"
#include "support/TestPlatform.h"

#include "db/DbConnection.h"
#include "db/Statements.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every entry below the folder with the bytes of each file.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        entries.insert(QDir(folder).relativeFilePath(file.fileName()),
                       file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)"));
    }
    return entries;
}

// The tool with its stderr on a terminal, as a user at a shell sees it: what it wrote there, or
// nothing when the terminal could not be made. The progress line is shown from the start.
std::optional<QString> runOnTerminal(const QStringList &arguments, int *exitCode)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VANTREL_PROGRESS_DELAY_MS"_s, u"0"_s);
    tool.setProcessEnvironment(environment);
    const std::optional<QByteArray> shown = TestPlatform::runWithStderrOnTerminal(tool, toolPath(), arguments);
    if (!shown)
        return std::nullopt;
    *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return QString::fromUtf8(*shown);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every stored byte of both tables, rows in ID order.
QList<QVariantList> storedRows(TestLibrary &library)
{
    QList<QVariantList> rows = library.rows(u"SELECT CAST(名称分类 AS BLOB) FROM 分类名称 ORDER BY ID"_s);
    rows += library.rows(u"SELECT CAST(源码名称 AS BLOB), CAST(源码分类 AS BLOB), CAST(代码区域 AS BLOB), "
                         u"CAST(引用Api AS BLOB), CAST(引用数据 AS BLOB), CAST(引用常量 AS BLOB), "
                         u"CAST(源码备注 AS BLOB) FROM 源码数据库 ORDER BY ID"_s);
    return rows;
}

enum class Foreign { Plain, NumericAffinity, WideIds, Trigger, Wal, MissingColumn, Damaged };

struct FindCase {
    std::optional<QString> name;
    std::optional<QString> notes;
    bool descending = false;
};

} // namespace

Q_DECLARE_METATYPE(Foreign)
Q_DECLARE_METATYPE(FindCase)

// The companion tool's commands, run as processes on real files.
class TestToolVerbs : public QObject
{
    Q_OBJECT

private slots:
    void usageErrorsGiveStatus2_data();
    void usageErrorsGiveStatus2();
    void everyCommandHasHelp_data();
    void everyCommandHasHelp();
    void helpNeverActs_data();
    void helpNeverActs();
    void aUriIsNeverAPath_data();
    void aUriIsNeverAPath();
    void exportOfAMissingCategoryFails_data();
    void exportOfAMissingCategoryFails();
    void longWorkShowsProgressOnATerminal_data();
    void longWorkShowsProgressOnATerminal();
    void failedCreateLeavesNothing_data();
    void failedCreateLeavesNothing();
    void exportImportIsExact_data();
    void exportImportIsExact();
    void importRefusesInvalidFiles_data();
    void importRefusesInvalidFiles();
    void importSkipsWhatIsStored();
    void importRefusesALibraryThatAltersText_data();
    void importRefusesALibraryThatAltersText();
    void markdownFencesOutlastBackticks();
    void findIsTheSearchDialogsSearch_data();
    void findIsTheSearchDialogsSearch();
    void checkReportsForeignFiles_data();
    void checkReportsForeignFiles();
    void backupWhileAnotherProcessWrites();
    void restoreKeepsTheReplacedLibrary();
    void worksInAFolderNamedInChinese();
};

void TestToolVerbs::usageErrorsGiveStatus2_data()
{
    QTest::addColumn<QStringList>("arguments");
    const auto row = [](const char *name, const QStringList &arguments) { QTest::newRow(name) << arguments; };
    row("no command", {});
    row("unknown command", {u"make"_s, u"a.Mdb"_s});
    row("create: no path", {u"create"_s});
    row("create: two paths", {u"create"_s, u"a.Mdb"_s, u"b.Mdb"_s});
    row("create: unknown option", {u"create"_s, u"a.Mdb"_s, u"--samples"_s});
    row("create: seed alone", {u"create"_s, u"a.Mdb"_s, u"--seed"_s, u"3"_s});
    row("create: synthetic and sample", {u"create"_s, u"a.Mdb"_s, u"--synthetic"_s, u"5"_s, u"--sample"_s});
    row("create: synthetic not a count", {u"create"_s, u"a.Mdb"_s, u"--synthetic"_s, u"many"_s});
    row("create: synthetic beyond ten million", {u"create"_s, u"a.Mdb"_s, u"--synthetic"_s, u"10000001"_s});
    row("check: no path", {u"check"_s});
    row("check: two paths", {u"check"_s, u"a.Mdb"_s, u"b.Mdb"_s});
    row("backup: no destination", {u"backup"_s, u"a.Mdb"_s});
    row("backup: unknown option", {u"backup"_s, u"a.Mdb"_s, u"b.Mdb"_s, u"--fast"_s});
    row("restore: no library", {u"restore"_s, u"a.Mdb"_s});
    row("export: no path", {u"export"_s});
    row("export: unknown format", {u"export"_s, u"a.Mdb"_s, u"--format"_s, u"xml"_s});
    row("export: -o without a file", {u"export"_s, u"a.Mdb"_s, u"-o"_s});
    row("import: no file", {u"import"_s, u"a.Mdb"_s});
    row("import: unknown option", {u"import"_s, u"a.Mdb"_s, u"f"_s, u"--dryrun"_s});
    row("find: no clause", {u"find"_s, u"a.Mdb"_s});
    row("find: empty keywords", {u"find"_s, u"a.Mdb"_s, u"--name"_s, u""_s});
    row("find: no path", {u"find"_s, u"--name"_s, u"x"_s});
    row("find: text and name", {u"find"_s, u"a.Mdb"_s, u"--text"_s, u"x"_s, u"--name"_s, u"x"_s});
    row("find: text descending", {u"find"_s, u"a.Mdb"_s, u"--text"_s, u"x"_s, u"--desc"_s});
    row("find: text without words", {u"find"_s, u"a.Mdb"_s, u"--text"_s});
    row("show: no ID", {u"show"_s, u"a.Mdb"_s});
    row("show: ID not a number", {u"show"_s, u"a.Mdb"_s, u"seven"_s});
    row("show: unknown field", {u"show"_s, u"a.Mdb"_s, u"1"_s, u"--field"_s, u"name"_s});
}

void TestToolVerbs::usageErrorsGiveStatus2()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 2);
    // The problem on one line and the usage line pointing at the help; not the whole help.
    const QStringList lines = run.err.split(u'\n');
    QVERIFY2(lines.size() == 3 && lines.at(2).isEmpty(), qPrintable(run.err));
    QVERIFY2(lines.at(0).startsWith(u"vantrel-db"_s) && !lines.at(0).contains(u"Usage"_s), qPrintable(run.err));
    const QString verb = arguments.value(0) == u"make"_s ? u"COMMAND"_s : arguments.value(0, u"COMMAND"_s);
    QVERIFY2(lines.at(1).startsWith(u"Usage: vantrel-db %1 [options]"_s.arg(verb)) && lines.at(1).contains(u"--help"_s),
             qPrintable(run.err));
    // Bad usage never touches a file.
    QCOMPARE(folderEntries(folder.path()), QStringList());
}

void TestToolVerbs::everyCommandHasHelp_data()
{
    QTest::addColumn<QString>("verb");
    for (const QString &verb : {u"create"_s, u"check"_s, u"backup"_s, u"restore"_s, u"export"_s, u"import"_s, u"find"_s,
                                u"show"_s, u"optimize"_s})
        QTest::newRow(qPrintable(verb)) << verb;
}

void TestToolVerbs::everyCommandHasHelp()
{
    QFETCH(QString, verb);
    for (const QString &option : {u"--help"_s, u"-h"_s, u"--help-all"_s}) {
        const ToolRun run = runTool({verb, option});
        QCOMPARE(run.exitCode, 0);
        const QString help = QString::fromUtf8(run.out);
        // The tool by its name, not by the path it was started from; the verb is no argument of its own.
        QVERIFY2(help.startsWith(u"Usage: vantrel-db %1 [options]"_s.arg(verb)), qPrintable(help));
        QVERIFY2(!help.contains(toolPath()) && !help.contains(u"The command"_s), qPrintable(help));
        QVERIFY2(help.contains(u"--version"_s), qPrintable(help));
    }
    const ToolRun version = runTool({verb, u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, runTool({u"--version"_s}).out);
    QVERIFY2(QRegularExpression(u"^vantrel-db \\d+\\.\\d+\n$"_s).match(QString::fromUtf8(version.out)).hasMatch(),
             version.out.constData());
    QVERIFY(runTool({u"--help"_s}).out.contains("\n  " + verb.toUtf8() + ' '));
}

// A folder as a user has it: the library, another one to restore, an export of that one. The
// library lacks the notes index, so that optimize would change it. before: every byte of it.
struct UserFolder {
    TestLibrary library;
    QMap<QString, QByteArray> before;
    bool make()
    {
        library.addCategory(u"甲"_s);
        library.addSnippet(u"一"_s, u"甲"_s, u"code"_s);
        if (!library.exec(u"DROP INDEX "_s + Statements::kNotesIndex))
            return false;
        library.close();
        QDir::setCurrent(library.folder());
        const bool made = runTool({u"create"_s, u"other.Mdb"_s, u"--sample"_s}).exitCode == 0 &&
                          runTool({u"export"_s, u"other.Mdb"_s, u"-o"_s, u"all.jsonl"_s}).exitCode == 0;
        before = snapshot(library.folder());
        return made;
    }
    QMap<QString, QByteArray> now() const { return snapshot(library.folder()); }
};

void TestToolVerbs::helpNeverActs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("version");
    const auto row = [](const char *name, const QStringList &arguments, bool version = false) {
        QTest::newRow(name) << arguments << version;
    };
    row("create, --help-all last", {u"create"_s, u"new.Mdb"_s, u"--help-all"_s});
    row("create, -h first", {u"create"_s, u"-h"_s, u"new.Mdb"_s, u"--sample"_s});
    row("create, --help between", {u"create"_s, u"new.Mdb"_s, u"--help"_s, u"--synthetic"_s, u"10"_s});
    row("create, beside a mistake", {u"create"_s, u"new.Mdb"_s, u"--samples"_s, u"--help-all"_s});
    row("restore, --help-all last", {u"restore"_s, u"other.Mdb"_s, u"db.Mdb"_s, u"--help-all"_s});
    row("restore, -h first", {u"restore"_s, u"-h"_s, u"other.Mdb"_s, u"db.Mdb"_s});
    row("backup", {u"backup"_s, u"db.Mdb"_s, u"copy.Mdb"_s, u"--help"_s});
    row("import", {u"import"_s, u"db.Mdb"_s, u"all.jsonl"_s, u"--help-all"_s});
    row("export", {u"export"_s, u"db.Mdb"_s, u"-o"_s, u"out.jsonl"_s, u"-h"_s});
    row("export, where a file name goes", {u"export"_s, u"db.Mdb"_s, u"-o"_s, u"--help"_s});
    row("optimize", {u"optimize"_s, u"db.Mdb"_s, u"--help"_s});
    row("create, --version", {u"create"_s, u"new.Mdb"_s, u"--version"_s}, true);
    row("restore, -v", {u"restore"_s, u"other.Mdb"_s, u"db.Mdb"_s, u"-v"_s}, true);
    row("import, --version", {u"import"_s, u"--version"_s, u"db.Mdb"_s, u"all.jsonl"_s}, true);
}

void TestToolVerbs::helpNeverActs()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, version);
    UserFolder folder;
    QVERIFY(folder.make());
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 0);
    const QString shown = QString::fromUtf8(run.out);
    QVERIFY2(version ? shown.startsWith(u"vantrel-db "_s) && shown.count(u'\n') == 1
                     : shown.startsWith(u"Usage: vantrel-db %1 [options]"_s.arg(arguments.first())),
             qPrintable(shown + run.err));
    // Nothing made, nothing changed: no new file, the library and its folder byte for byte as they were.
    QCOMPARE(folder.now(), folder.before);
}

void TestToolVerbs::aUriIsNeverAPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    const QString uri = u"postgresql://vantrel:Zq8secret@db.example.org/snippets"_s;
    const QString optionUri = u"postgres://vantrel@db.example.org/snippets?sslmode=require&password=Zq8secret"_s;
    const auto row = [](const char *name, const QStringList &arguments, int status = 1) {
        QTest::newRow(name) << arguments << status;
    };
    // Where only a path will do.
    row("backup to a URI", {u"backup"_s, u"db.Mdb"_s, uri});
    row("backup to a URI with a password option", {u"backup"_s, u"db.Mdb"_s, optionUri});
    row("backup to a URI of another scheme", {u"backup"_s, u"db.Mdb"_s, u"sftp://vantrel:Zq8secret@host/copy.Mdb"_s});
    row("backup of a URI", {u"backup"_s, uri, u"copy.Mdb"_s});
    row("restore from a URI", {u"restore"_s, uri, u"db.Mdb"_s});
    row("restore to a URI", {u"restore"_s, u"other.Mdb"_s, optionUri});
    row("import from a URI", {u"import"_s, u"db.Mdb"_s, uri});
    row("export to a URI", {u"export"_s, u"db.Mdb"_s, u"-o"_s, uri});
    row("export to a URI, --output=", {u"export"_s, u"db.Mdb"_s, u"--output="_s + optionUri});
    // Where a server will do, a password in the URI is refused without showing it.
    row("export of a URI with a password", {u"export"_s, uri});
    row("find in a URI with a password", {u"find"_s, optionUri, u"--name"_s, u"x"_s});
    row("check of a URI with a password", {u"check"_s, uri});
    row("create on a URI with a password", {u"create"_s, uri, u"--sample"_s});
    row("show from a URI with a password", {u"show"_s, uri, u"1"_s});
    row("optimize a URI with a password", {u"optimize"_s, uri});
    row("quick search in a URI with a password", {u"find"_s, optionUri, u"--text"_s, u"x"_s});
    row("a URI for the command", {uri, u"db.Mdb"_s}, 2);
}

void TestToolVerbs::aUriIsNeverAPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    UserFolder folder;
    QVERIFY(folder.make());
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, status);
    QVERIFY(!run.err.trimmed().isEmpty());
    QVERIFY2(!run.err.contains(u"Zq8secret"_s) && !run.out.contains("Zq8secret"), qPrintable(run.err));
    QCOMPARE(folder.now(), folder.before);
}

void TestToolVerbs::exportOfAMissingCategoryFails_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("snippets");
    QTest::newRow("not there at all") << u"网路"_s << -1;
    QTest::newRow("there in another case") << u"NET"_s << -1;
    QTest::newRow("listed, without snippets") << u"空"_s << 0;
    QTest::newRow("on snippets only, not listed") << u"孤"_s << 1;
    QTest::newRow("listed, with snippets") << u"net"_s << 2;
}

void TestToolVerbs::exportOfAMissingCategoryFails()
{
    QFETCH(QString, category);
    QFETCH(int, snippets);
    TestLibrary library;
    library.addCategory(u"net"_s);
    library.addCategory(u"空"_s);
    library.addSnippet(u"一"_s, u"net"_s);
    library.addSnippet(u"二"_s, u"net"_s);
    library.addSnippet(u"三"_s, u"孤"_s);
    library.close();
    const QString file = library.folder() + u"/out.jsonl"_s;
    const ToolRun run = runTool({u"export"_s, library.path(), u"--category"_s, category, u"-o"_s, file});
    if (snippets < 0) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"no category named %1"_s.arg(category)), qPrintable(run.err));
        QVERIFY(!QFile::exists(file));
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.readAll().count("\"kind\":\"snippet\""), snippets);
}

void TestToolVerbs::longWorkShowsProgressOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("what");
    QTest::newRow("create --synthetic") << QStringList{u"create"_s, u"new.Mdb"_s, u"--synthetic"_s, u"3000"_s}
                                        << u"snippets made: [\\d,]+ of 3,000"_s;
    QTest::newRow("check") << QStringList{u"check"_s, u"db.Mdb"_s} << u"pages checked: [\\d.]+ MB of [\\d.]+ MB"_s;
    QTest::newRow("export") << QStringList{u"export"_s, u"db.Mdb"_s, u"-o"_s, u"all.jsonl"_s}
                            << u"snippets exported: [\\d,]+ of 3,000"_s;
    QTest::newRow("import") << QStringList{u"import"_s, u"other.Mdb"_s, u"db.jsonl"_s}
                            << u"read: [\\d.]+ MB of [\\d.]+ MB"_s;
}

void TestToolVerbs::longWorkShowsProgressOnATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, what);
    if (const auto reason = TestPlatform::missing(TestPlatform::Feature::Terminals))
        QSKIP(qPrintable(*reason));
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QCOMPARE(runTool({u"create"_s, u"db.Mdb"_s, u"--synthetic"_s, u"3000"_s, u"--categories"_s, u"30"_s}).exitCode, 0);
    QCOMPARE(runTool({u"create"_s, u"other.Mdb"_s}).exitCode, 0);
    QCOMPARE(runTool({u"export"_s, u"db.Mdb"_s, u"-o"_s, u"db.jsonl"_s}).exitCode, 0);
    int status = -1;
    const std::optional<QString> terminal = runOnTerminal(arguments, &status);
    QVERIFY2(terminal, "no terminal could be made");
    const QString &shown = *terminal;
    QCOMPARE(status, 0);
    // How much is done of how much, the share, and how long the rest takes; the line is wiped at the end.
    const QRegularExpression line(what + u" \\(\\d+ %\\), about (\\d+ min )?\\d+ s left"_s);
    QVERIFY2(line.match(shown).hasMatch(), qPrintable(shown));
    QVERIFY2(shown.endsWith(u"\r\033[K"_s), qPrintable(shown));
    // Not on a pipe: a script reading stderr sees no progress.
    const ToolRun piped = runTool(QStringList(arguments)
                                      .replaceInStrings(u"new.Mdb"_s, u"new2.Mdb"_s)
                                      .replaceInStrings(u"all.jsonl"_s, u"all2.jsonl"_s));
    QCOMPARE(piped.exitCode, 0);
    QVERIFY2(!piped.err.contains(u" of "_s), qPrintable(piped.err));
}

void TestToolVerbs::failedCreateLeavesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("limitKiB");
    QTest::newRow("empty, no room at all") << QStringList{} << 0;
    QTest::newRow("sample, no room at all") << QStringList{u"--sample"_s} << 0;
    QTest::newRow("sample, room for the tables") << QStringList{u"--sample"_s} << 40;
    QTest::newRow("synthetic, room for the tables") << QStringList{u"--synthetic"_s, u"3000"_s} << 40;
    QTest::newRow("synthetic, room for part of it") << QStringList{u"--synthetic"_s, u"3000"_s} << 1024;
}

void TestToolVerbs::failedCreateLeavesNothing()
{
    QFETCH(QStringList, options);
    QFETCH(int, limitKiB);
    if (const auto missing = TestPlatform::missing(TestPlatform::Feature::FileSizeLimit))
        QSKIP(qPrintable(*missing));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"db.Mdb"_s);
    const ToolRun run = runTool(QStringList{u"create"_s, path} + options, {.fileSizeLimit = qint64(limitKiB) * 1024});
    QCOMPARE(run.exitCode, 1);
    // The reason, not just the tool's name, on the tool's own last line below the library's log.
    const QString prefix = u"vantrel-db create: "_s;
    const QString said = run.err.trimmed().section(u'\n', -1);
    QVERIFY2(said.startsWith(prefix) && said.size() > prefix.size() + 5, qPrintable(run.err));
    QCOMPARE(folderEntries(folder.path()), QStringList());
}

void TestToolVerbs::exportImportIsExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << u"it's \"quoted\" 'twice'' \"\" `tick` ```fence```"_s;
    QTest::newRow("NUL characters") << u"\0a\0\0b\0"_s;
    QTest::newRow("CR, LF and CR LF mixed") << u"a\rb\nc\r\nd\n\re\r\r\n"_s;
    QTest::newRow("outside the BMP") << u"😀 👨‍👩‍👧 🇨🇳 𠀀𝄞"_s;
    QTest::newRow("JSON look-alikes") << u"{\"kind\":\"snippet\"}\n\\u0000 \\n \\"_s;
    QTest::newRow("10 MB") << u"' 一行不短的代码，足以占满几页。\r\n"_s.repeated(10 * 1024 * 1024 / 48);
    QTest::newRow("one 1 MB line") << u"x"_s.repeated(1024 * 1024);
}

void TestToolVerbs::exportImportIsExact()
{
    QFETCH(QString, text);
    TestLibrary source;
    source.addCategory(text.left(200));
    source.addCategory(u"空"_s);
    const int id = source.addSnippet(text.left(200), text.left(200), text, text, QString(), text, text);
    source.addSnippet(u"旁"_s, u"空"_s);
    source.close();
    const QString exported = source.folder() + u"/out.vantrel.jsonl"_s;
    ToolRun run = runTool({u"export"_s, source.path(), u"-o"_s, exported});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    QTemporaryDir folder;
    const QString target = folder.filePath(u"db.Mdb"_s);
    QCOMPARE(runTool({u"create"_s, target}).exitCode, 0);
    run = runTool({u"import"_s, target, exported});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("Added 2 snippets and 2 categories"), run.out.constData());

    QVERIFY(source.reopen());
    TestLibrary copy(u"unused.Mdb"_s);
    QVERIFY(copy.exec(u"ATTACH DATABASE :path AS imported"_s, {{u":path"_s, target}}));
    QList<QVariantList> imported =
        copy.rows(u"SELECT CAST(名称分类 AS BLOB) FROM imported.分类名称 ORDER BY ID"_s) +
        copy.rows(u"SELECT CAST(源码名称 AS BLOB), CAST(源码分类 AS BLOB), CAST(代码区域 AS BLOB), "
                  u"CAST(引用Api AS BLOB), CAST(引用数据 AS BLOB), CAST(引用常量 AS BLOB), "
                  u"CAST(源码备注 AS BLOB) FROM imported.源码数据库 ORDER BY ID"_s);
    const QList<QVariantList> original = storedRows(source);
    QCOMPARE(imported.size(), original.size());
    for (qsizetype row = 0; row < original.size(); ++row) {
        for (qsizetype column = 0; column < original.at(row).size(); ++column)
            QVERIFY2(imported.at(row).at(column) == original.at(row).at(column),
                     qPrintable(u"row %1 column %2"_s.arg(row).arg(column)));
    }
    // show hands out the stored bytes, nothing added.
    run = runTool({u"show"_s, source.path(), QString::number(id), u"--field"_s, u"notes"_s});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out == text.toUtf8());
}

void TestToolVerbs::importRefusesInvalidFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray header = "{\"format\":\"vantrel-export\",\"version\":1}\n";
    const QByteArray good = "{\"kind\":\"category\",\"name\":\"新\"}\n";
    const QByteArray snippet = R"({"kind":"snippet","name":"n","category":"c","code":"","dll":"","types":"",)"
                               R"("constants":"","notes":""})";
    QTest::newRow("empty file") << QByteArray() << 0 << u"empty"_s;
    QTest::newRow("no header") << good << 1 << u"not a Vantrel export"_s;
    QTest::newRow("newer version") << QByteArray("{\"format\":\"vantrel-export\",\"version\":3}\n") << 1 << u"newer"_s;
    QTest::newRow("broken JSON") << header + good + "{\"kind\":\"category\",\"name\":\n" << 3 << u"not JSON"_s;
    QTest::newRow("unknown kind") << header + "{\"kind\":\"folder\",\"name\":\"x\"}\n" << 2 << u"kind"_s;
    QTest::newRow("missing field") << header + good + QByteArray(snippet).replace(",\"notes\":\"\"", "") + '\n'
                                   << 3 << u"\"notes\" is missing"_s;
    QTest::newRow("number for a text") << header + QByteArray(snippet).replace("\"code\":\"\"", "\"code\":7") + '\n'
                                       << 2 << u"\"code\" is not a text"_s;
    QTest::newRow("unknown field") << header + QByteArray(snippet).replace("{", "{\"id\":1,") + '\n'
                                   << 2 << u"unknown field \"id\""_s;
    QTest::newRow("an array") << header + good + good + "[1]\n" << 4 << u"not a JSON object"_s;
}

void TestToolVerbs::importRefusesInvalidFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, reason);
    TestLibrary library;
    library.addCategory(u"旧"_s);
    library.close();
    const QByteArray before = library.bytes();
    const QString file = library.folder() + u"/in.jsonl"_s;
    QVERIFY(writeFile(file, content));
    for (const QStringList &extra : {QStringList{}, QStringList{u"--dry-run"_s}}) {
        const ToolRun run = runTool(QStringList{u"import"_s, library.path(), file} + extra);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"line %1: "_s.arg(line)) && run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(library.bytes(), before);
    }
}

void TestToolVerbs::importSkipsWhatIsStored()
{
    TestLibrary library;
    library.addCategory(u"甲"_s);
    library.addSnippet(u"一"_s, u"甲"_s, u"code"_s);
    library.addSnippet(u"二"_s, u"甲"_s, u"code"_s, QString(), QString(), QString(), u"notes"_s);
    library.close();
    const QString file = library.folder() + u"/all.jsonl"_s;
    QCOMPARE(runTool({u"export"_s, library.path(), u"-o"_s, file}).exitCode, 0);
    QVERIFY(library.reopen());
    // Differs from 一 in one byte of its notes only: a new snippet, not a copy.
    QVERIFY(library.exec(u"UPDATE 源码数据库 SET 源码备注 = 'x' WHERE 源码名称 = '一'"_s));
    library.close();
    const QByteArray before = library.bytes();

    ToolRun run = runTool({u"import"_s, library.path(), file, u"--dry-run"_s});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("Would add 1 snippets and 0 categories; skipped 1 snippets and 1 categories"),
             run.out.constData());
    QCOMPARE(library.bytes(), before);
    run = runTool({u"import"_s, library.path(), file});
    QVERIFY2(run.out.contains("Added 1 snippets and 0 categories; skipped 1 snippets and 1 categories"),
             run.out.constData());
    run = runTool({u"import"_s, library.path(), file});
    QVERIFY2(run.out.contains("Added 0 snippets and 0 categories; skipped 2 snippets and 1 categories"),
             run.out.constData());
    QVERIFY(library.reopen());
    QCOMPARE(library.value(u"SELECT count(*) FROM 源码数据库"_s).toInt(), 3);
}

void TestToolVerbs::importRefusesALibraryThatAltersText_data()
{
    QTest::addColumn<Foreign>("foreign");
    QTest::addColumn<QString>("reason");
    QTest::newRow("numeric affinity") << Foreign::NumericAffinity << u"declared MEMO"_s;
    QTest::newRow("a trigger that swallows rows") << Foreign::Trigger << u"trigger"_s;
}

void TestToolVerbs::importRefusesALibraryThatAltersText()
{
    QFETCH(Foreign, foreign);
    QFETCH(QString, reason);
    TestLibrary source;
    source.addCategory(u"甲"_s);
    source.addSnippet(u"一"_s, u"甲"_s, u"007"_s, u"1.50"_s, u"1e3"_s, u"  42  "_s, u"x"_s);
    source.close();
    const QString file = source.folder() + u"/in.jsonl"_s;
    QCOMPARE(runTool({u"export"_s, source.path(), u"-o"_s, file}).exitCode, 0);

    TestLibrary target(u"target/db.Mdb"_s);
    if (foreign == Foreign::NumericAffinity) {
        QVERIFY(target.exec(u"DROP TABLE 源码数据库"_s));
        QVERIFY(target.exec(u"CREATE TABLE 源码数据库(ID INTEGER PRIMARY KEY, 源码名称 TEXT, 源码分类 TEXT, "
                            u"代码区域 MEMO, 引用Api TEXT, 引用数据 TEXT, 引用常量 TEXT, 源码备注 TEXT)"_s));
    } else {
        QVERIFY(target.exec(u"CREATE TRIGGER 吞 BEFORE INSERT ON 源码数据库 BEGIN SELECT RAISE(IGNORE); END"_s));
    }
    target.close();
    const QByteArray before = target.bytes();
    const ToolRun run = runTool({u"import"_s, target.path(), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(reason) && run.err.contains(u"nothing was imported"_s), qPrintable(run.err));
    QCOMPARE(target.bytes(), before);
}

void TestToolVerbs::markdownFencesOutlastBackticks()
{
    TestLibrary library;
    library.addCategory(u"甲"_s);
    const QString code = u"a ``` b ```` c\n"_s;
    library.addSnippet(u"围栏"_s, u"甲"_s, code);
    library.close();
    const ToolRun run = runTool({u"export"_s, library.path(), u"--format"_s, u"markdown"_s});
    QCOMPARE(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    QVERIFY2(text.contains(u"## 甲\n"_s) && text.contains(u"### 围栏\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"\n`````\n"_s + code + u"`````\n"_s), qPrintable(text));
}

void TestToolVerbs::findIsTheSearchDialogsSearch_data()
{
    QTest::addColumn<FindCase>("search");
    QTest::addColumn<QStringList>("hits");
    // The dialog's order: punctuation before letters, Chinese before Latin.
    QTest::newRow("name, ascending") << FindCase{u"b"_s, {}, false} << QStringList{u"a_b"_s, u"a%b"_s, u"abc"_s};
    QTest::newRow("name, descending") << FindCase{u"b"_s, {}, true} << QStringList{u"abc"_s, u"a%b"_s, u"a_b"_s};
    QTest::newRow("% is a wildcard") << FindCase{u"a%b"_s, {}, false} << QStringList{u"a_b"_s, u"a%b"_s, u"abc"_s};
    QTest::newRow("_ is a wildcard") << FindCase{u"a_b"_s, {}, false} << QStringList{u"a_b"_s, u"a%b"_s};
    QTest::newRow("notes") << FindCase{{}, u"踪迹"_s, false} << QStringList{u"甲"_s, u"a_b"_s};
    QTest::newRow("both clauses must hold") << FindCase{u"a"_s, u"踪迹"_s, false} << QStringList{u"a_b"_s};
    QTest::newRow("an empty name keyword beside notes")
        << FindCase{u""_s, u"踪迹"_s, false} << QStringList{u"甲"_s, u"a_b"_s};
    QTest::newRow("blanks count") << FindCase{u" "_s, {}, false} << QStringList{u"有 空格"_s};
}

void TestToolVerbs::findIsTheSearchDialogsSearch()
{
    QFETCH(FindCase, search);
    QFETCH(QStringList, hits);
    TestLibrary library;
    library.addCategory(u"甲"_s);
    library.addSnippet(u"abc"_s, u"甲"_s);
    library.addSnippet(u"a%b"_s, u"甲"_s);
    library.addSnippet(u"a_b"_s, u"乙"_s, {}, {}, {}, {}, u"有踪迹"_s);
    library.addSnippet(u"甲"_s, u"甲"_s, {}, {}, {}, {}, u"踪迹"_s);
    library.addSnippet(u"有 空格"_s, u"甲"_s);
    library.addSnippet(QString(), u"甲"_s, {}, {}, {}, {}, u"踪迹 without a name"_s);
    library.close();
    QStringList arguments{u"find"_s, library.path(), u"--json"_s};
    if (search.name)
        arguments << u"--name"_s << *search.name;
    if (search.notes)
        arguments << u"--notes"_s << *search.notes;
    if (search.descending)
        arguments << u"--desc"_s;
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 0);
    QStringList names;
    QVERIFY(library.reopen());
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject hit = QJsonDocument::fromJson(line).object();
        names << hit.value(u"name"_s).toString();
        // Each hit names the category it is filed under and its ID.
        QCOMPARE(hit.value(u"category"_s).toString(), library
                                                          .value(u"SELECT 源码分类 FROM 源码数据库 WHERE ID = :id"_s,
                                                                 {{u":id"_s, hit.value(u"id"_s).toInteger()}})
                                                          .toString());
    }
    QCOMPARE(names, hits);
}

void TestToolVerbs::checkReportsForeignFiles_data()
{
    QTest::addColumn<Foreign>("foreign");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("report");
    QTest::newRow("the program's own file") << Foreign::Plain << 0 << u": ok"_s;
    QTest::newRow("numeric affinity") << Foreign::NumericAffinity << 1
                                      << u"warning: column 源码数据库.源码备注 is "
                                         u"declared \"MEMO\""_s;
    // The program reads, keeps and binds IDs as 64-bit integers, so no legal ID is a concern.
    QTest::newRow("64-bit IDs") << Foreign::WideIds << 0 << u": ok"_s;
    QTest::newRow("trigger") << Foreign::Trigger << 1 << u"warning: trigger 吞 on 源码数据库"_s;
    QTest::newRow("WAL mode") << Foreign::Wal << 0 << u"note: journal mode: wal"_s;
    QTest::newRow("missing column") << Foreign::MissingColumn << 1
                                    << u"refused: the table 源码数据库 has no column 引用常量"_s;
    QTest::newRow("damaged") << Foreign::Damaged << 1 << u"refused: "_s;
}

void TestToolVerbs::checkReportsForeignFiles()
{
    QFETCH(Foreign, foreign);
    QFETCH(int, status);
    QFETCH(QString, report);
    TestLibrary library;
    library.addCategory(u"甲"_s);
    library.addSnippet(u"一"_s, u"甲"_s, u"007"_s);
    switch (foreign) {
    case Foreign::Plain: break;
    case Foreign::NumericAffinity:
        QVERIFY(library.exec(u"DROP TABLE 源码数据库"_s));
        QVERIFY(library.exec(u"CREATE TABLE 源码数据库(ID INTEGER PRIMARY KEY, 源码名称 TEXT, 源码分类 TEXT, "
                             u"代码区域 TEXT, 引用Api TEXT, 引用数据 TEXT, 引用常量 TEXT, 源码备注 MEMO)"_s));
        break;
    case Foreign::WideIds:
        QVERIFY(library.exec(u"INSERT INTO 源码数据库(ID, 源码名称) VALUES (4294967297, 'wide')"_s));
        break;
    case Foreign::Trigger:
        QVERIFY(library.exec(u"CREATE TRIGGER 吞 BEFORE INSERT ON 源码数据库 BEGIN SELECT RAISE(IGNORE); END"_s));
        break;
    case Foreign::Wal: QVERIFY(library.exec(u"PRAGMA journal_mode=WAL"_s)); break;
    case Foreign::MissingColumn: QVERIFY(library.exec(u"ALTER TABLE 源码数据库 DROP COLUMN 引用常量"_s)); break;
    case Foreign::Damaged: break;
    }
    library.close();
    if (foreign == Foreign::Damaged) {
        QByteArray bytes = library.bytes();
        bytes.replace(4096, 4096, QByteArray(4096, '\x5a'));
        QVERIFY(writeFile(library.path(), bytes));
    }
    const QByteArray before = library.bytes();
    const QStringList entries = folderEntries(library.folder());
    const ToolRun run = runTool({u"check"_s, library.path()});
    QCOMPARE(run.exitCode, status);
    QVERIFY2(QString::fromUtf8(run.out).contains(report), run.out.constData());
    // Only read: the file, journal mode included, and its folder are as they were.
    QCOMPARE(library.bytes(), before);
    QCOMPARE(folderEntries(library.folder()), entries);
}

void TestToolVerbs::backupWhileAnotherProcessWrites()
{
    if (TestPlatform::underWine())
        QSKIP("under Wine the backup starts over at every write of the other process and does not end within two "
              "minutes");
    QTemporaryDir folder;
    const QString path = folder.filePath(u"db.Mdb"_s);
    QCOMPARE(runTool({u"create"_s, path, u"--synthetic"_s, u"2000"_s, u"--categories"_s, u"20"_s}).exitCode, 0);
    HelperProcess writer;
    QVERIFY(writer.start({u"churn"_s, folder.path(), u"并发"_s, u"5"_s}));
    QVERIFY(writer.lineStartingWith(u"DONE"_s));
    for (int i = 0; i < 4; ++i) {
        const QString copy = folder.filePath(u"copy%1.Mdb"_s.arg(i));
        const ToolRun run = runTool({u"backup"_s, path, copy});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        DbConnection connection;
        QVERIFY(connection.ConnectAccess(copy, QString()));
        QSqlQuery integrity(connection.database());
        QVERIFY(integrity.exec(u"PRAGMA integrity_check"_s) && integrity.next());
        QCOMPARE(integrity.value(0).toString(), u"ok"_s);
        QSqlQuery count(connection.database());
        QVERIFY(count.exec(u"SELECT count(*) FROM 源码数据库"_s) && count.next());
        // The user deletes categories too, with their snippets; never all of them.
        QVERIFY(count.value(0).toInt() > 0);
    }
    const int acknowledged = int(writer.lines().filter(QRegularExpression(u"^DONE"_s)).size());
    writer.kill();
    QVERIFY(acknowledged > 0);
}

void TestToolVerbs::restoreKeepsTheReplacedLibrary()
{
    TestLibrary library;
    library.addCategory(u"备份时"_s);
    library.close();
    const QString backup = library.folder() + u"/saved.Mdb"_s;
    QCOMPARE(runTool({u"backup"_s, library.path(), backup}).exitCode, 0);
    QVERIFY(library.reopen());
    library.addCategory(u"之后"_s);
    library.close();
    const QByteArray replaced = library.bytes();

    // A file that is no library is refused before anything changes.
    const QString junk = library.folder() + u"/junk.Mdb"_s;
    QVERIFY(writeFile(junk, "not a library"));
    QCOMPARE(runTool({u"restore"_s, junk, library.path()}).exitCode, 1);
    QCOMPARE(library.bytes(), replaced);

    const ToolRun run = runTool({u"restore"_s, backup, library.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(library.reopen());
    QCOMPARE(library.rows(u"SELECT 名称分类 FROM 分类名称"_s), (QList<QVariantList>{{u"备份时"_s}}));
    const QString folder = library.folder() + u"/backups"_s;
    const QStringList kept = QDir(folder).entryList({u"before-restore-*.Mdb"_s}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    TestLibrary check(u"other.Mdb"_s);
    QVERIFY(check.exec(u"ATTACH DATABASE :path AS kept"_s, {{u":path"_s, folder + u'/' + kept.first()}}));
    QCOMPARE(check.rows(u"SELECT 名称分类 FROM kept.分类名称 ORDER BY ID"_s),
             (QList<QVariantList>{{u"备份时"_s}, {u"之后"_s}}));
}

// A library in a folder whose name the system's 8-bit code page cannot spell (the ANSI code page on
// Windows): every verb that opens the file through SQLite's own interface finds it, the quick
// search's read of the names and texts included.
void TestToolVerbs::worksInAFolderNamedInChinese()
{
    TestLibrary library(u"资料库/代码库.Mdb"_s);
    library.addCategory(u"网络"_s);
    library.addSnippet(u"下载文件"_s, u"网络"_s);
    library.close();
    const QString copy = QFileInfo(library.path()).dir().filePath(u"副本.Mdb"_s);
    const QList<QStringList> verbs = {
        {u"check"_s, library.path()},
        {u"backup"_s, library.path(), copy},
        {u"check"_s, copy},
        {u"find"_s, library.path(), u"--text"_s, u"下载"_s},
    };
    for (const QStringList &arguments : verbs) {
        const ToolRun run = runTool(arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(arguments.first() + u": "_s + run.err));
    }
    QVERIFY(runTool({u"find"_s, copy, u"--text"_s, u"下载"_s}).out.contains(u"下载文件"_s.toUtf8()));
}

QTEST_GUILESS_MAIN(TestToolVerbs)
#include "tst_toolverbs.moc"
