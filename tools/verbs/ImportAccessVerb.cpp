// import-access: the categories and snippets of an Access (Jet) library added to a Vantrel library.

#include "archive/ExportReader.h"
#include "archive/LibraryImport.h"
#include "db/DbConnection.h"
#include "db/SnippetFields.h"
#include "db/StoredText.h"
#include "tools/AccessReading.h"
#include "tools/LibraryArgument.h"
#include "tools/NewLibraryFile.h"
#include "tools/ProgressLine.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A day is 86 400 000 milliseconds, well below the int limit of 2 147 483 647. The usage error for
// --time-limit spells the same number out, so the two change together.
constexpr int kLongestTimeLimitSeconds = 86400;

// The reader stands beside the tool, where the build and the package put both.
QString readerProgram()
{
    // Resolved against the folder of the running executable, not the current directory, so the
    // tool finds its reader wherever it is called from.
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"vantrel-access-reader"_s);
}

// Where the rows go: the library named, or, when that file does not exist yet, a new one made as
// `create` makes it (in a folder of its own on a dry run, so that nothing is left behind).
class TargetLibrary
{
public:
    // A server or an existing file is opened as it is; a missing file is made first and then
    // opened. On true the connection is open. m_made alone records whether there is a file to take
    // back, and both failed() and isNew() go by it.
    bool open(const QString &argument, bool dryRun, QString *error)
    {
        // exists() follows a symbolic link, so a link whose target is gone counts as missing. The
        // separate isSymLink() test sends it to the plain open, and no new library is made in its
        // place.
        if (LibraryArgument::isServer(argument) || QFileInfo::exists(argument) || QFileInfo(argument).isSymLink())
            return LibraryArgument::open(argument, m_connection, error);
        QString path = LibraryArgument::file(argument);
        if (dryRun) {
            // The folder is made on construction and removed with this object, so it has to be a
            // member: a local one would vanish while the connection still used the file in it.
            m_scratch.emplace();
            if (!m_scratch->isValid()) {
                *error = u"cannot make a temporary folder: %1"_s.arg(m_scratch->errorString());
                return false;
            }
            // Only the folder changes; the file keeps the name it would have had.
            path = m_scratch->filePath(QFileInfo(path).fileName());
        }
        if (!NewLibraryFile::create(path, error))
            return false;
        // Set only once create has succeeded, so failed() cannot remove a file that stood there
        // before. It stays empty on a dry run, where the temporary folder takes its file along.
        m_made = dryRun ? QString() : path;
        if (LibraryArgument::open(path, m_connection, error))
            return true;
        // The file was made but cannot be opened, so it goes again and a second run starts from
        // the same state.
        failed();
        return false;
    }

    // A library made here is taken away again when the import failed.
    void failed()
    {
        // The connection closes before the file is removed, since some systems refuse to delete an
        // open file. For a library that already existed, closing is all that happens.
        m_connection.Close();
        if (!m_made.isEmpty())
            NewLibraryFile::removeMade(m_made);
    }

    // False on a dry run as well, so the closing message speaks of a new library only when one
    // stays on disk.
    bool isNew() const { return !m_made.isEmpty(); }
    DbConnection &connection() { return m_connection; }

private:
    // Declared first, so that the connection to a library in it closes before it is removed.
    std::optional<QTemporaryDir> m_scratch;
    DbConnection m_connection;
    QString m_made;
};

// A PostgreSQL text cannot hold U+0000, which Access texts can. Rather than store such a text altered,
// the file is refused, naming the snippet, before anything is written.
bool holdsTextTheServerCannot(QIODevice &rows, QString *problem)
{
    // Reads from where the device stands, so the caller hands rows over at their start; afterwards
    // they stand wherever the scan stopped.
    ExportReader reader(rows);
    ExportReader::Entry entry;
    ExportReader::Result result;
    while ((result = reader.next(&entry)) == ExportReader::Result::Entry) {
        const auto *snippet = std::get_if<StoredSnippet>(&entry);
        if (!snippet)
            continue;
        // The index also picks the column name for the message, so the texts of a snippet and
        // snippetFields() must keep the same order.
        for (size_t i = 0; i < snippet->texts.size(); ++i) {
            if (snippet->texts[i].contains('\0')) {
                *problem = u"the text %1 of the snippet \"%2\" (category \"%3\") holds the character U+0000, "
                           u"which a PostgreSQL server cannot store; import the file into a library file, or "
                           u"remove the character in Access first"_s.arg(
                               snippetFields()[i].column, StoredText::fromBytesForReading(snippet->name()),
                               StoredText::fromBytesForReading(snippet->category()));
                return true;
            }
        }
    }
    // The loop also ends on rows that cannot be parsed. That counts as a problem too, so the
    // import stops here with the reader's own reason.
    if (result == ExportReader::Result::Invalid) {
        *problem = reader.error();
        return true;
    }
    return false;
}

// On a server the rows are read twice, first to look for U+0000 and then to import; a library file
// needs only the second pass. False always comes with a reason in error when the scan refused the
// rows.
bool importRows(DbConnection &connection, QIODevice &rows, bool dryRun, LibraryImport::Counts *counts, QString *error)
{
    if (connection.dialect() == Dialect::Postgres && holdsTextTheServerCannot(rows, error))
        return false;
    // The scan has used the rows up, and without going back the import would find none left.
    rows.seek(0);
    ProgressLine progress(u"snippets imported"_s);
    LibraryImport rowsImport(connection.database());
    // The callback holds progress by reference, so progress is declared before the import that
    // calls it and outlives it.
    rowsImport.setProgress([&progress](qint64 done) { progress.update(done); });
    return rowsImport.run(rows, dryRun, counts, error);
}

} // namespace

int runImportAccess(const QStringList &arguments)
{
    ToolCommand command(
        u"import-access"_s,
        u"Adds the categories (table 分类名称) and snippets (table 源码数据库) of an Access library - a Jet 3 .mdb "
        u"of Access 97, a Jet 4 .mdb of Access 2000-2003 or an ACE .accdb - in one transaction, every text exactly "
        u"as stored. A category already there by name, and a snippet equal in name, category and all five texts "
        u"to one stored, are skipped, so a second import adds nothing. A damaged file is refused with the cause, "
        u"and nothing changes; the Access file itself is only read."_s);
    const QCommandLineOption dryRun(u"dry-run"_s, u"Tell what would be added and skipped; change nothing."_s);
    const QCommandLineOption codePage(u"jet3-codepage"_s,
                                      u"Read the texts of a Jet 3 file in code page N (936 for Chinese), whatever "
                                      u"its header says."_s,
                                      u"N"_s);
    const QCommandLineOption acceptShort(u"accept-short"_s,
                                         u"Import what can be read of a table that yields fewer rows than it says "
                                         u"it holds (a damaged file), instead of refusing the file."_s);
    const QCommandLineOption timeLimit(u"time-limit"_s,
                                       u"Give up reading the file after S seconds (60); libmdb can loop for ever on "
                                       u"a damaged file."_s,
                                       u"S"_s, u"60"_s);
    command.parser().addOptions({dryRun, codePage, acceptShort, timeLimit});
    command.addPositional(u"LIBRARY"_s,
                          u"The library file (made, as create makes it, when it does not exist), or a postgresql:// "
                          u"URI."_s,
                          ToolCommand::Takes::Library);
    command.addPositional(u"FILE"_s, u"The Access file (.mdb or .accdb)."_s);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;

    AccessReading::Options options;
    options.acceptShort = command.parser().isSet(acceptShort);
    bool number = true;
    if (command.parser().isSet(codePage)) {
        options.jet3CodePage = command.parser().value(codePage).toInt(&number);
        // The option stays unset when not given. "abc" fails to parse, and "0" and "70000" parse
        // but fall outside 1 to 65535; all three end as usage errors.
        if (!number || *options.jet3CodePage <= 0 || *options.jet3CodePage > 65535)
            return command.usageError(u"--jet3-codepage takes a code page number such as 936"_s);
    }
    // The default "60" passes through the same parsing and range check as a typed value; "1.5" is
    // refused because it is no whole number.
    options.timeLimitSeconds = command.parser().value(timeLimit).toInt(&number);
    // A day is more than any Access file needs, and keeps the wait in milliseconds within an int.
    if (!number || options.timeLimitSeconds < 1 || options.timeLimitSeconds > kLongestTimeLimitSeconds)
        return command.usageError(u"--time-limit takes a whole number of seconds, from 1 to 86400"_s);

    const QString library = command.positional().at(0);
    const QString accessFile = command.positional().at(1);
    QTemporaryFile rows;
    if (!rows.open())
        return command.failure(u"cannot make a temporary file: %1"_s.arg(rows.errorString()));
    AccessReading reading(readerProgram(), options);
    QString error;
    // The Access file is read in full into the temporary file before the target is opened, so a
    // file that cannot be read never causes a new library to be made.
    if (!reading.read(accessFile, rows, &error))
        return command.failure(error + u"; nothing was imported"_s);
    // Notes go to stderr, which leaves only the summary on stdout.
    for (const QString &note : reading.notes())
        ToolCommand::err() << "vantrel-db import-access: " << note << ", as --accept-short allows" << Qt::endl;

    const bool dry = command.parser().isSet(dryRun);
    TargetLibrary target;
    if (!target.open(library, dry, &error))
        return command.failure(error);
    LibraryImport::Counts counts;
    // Reading left the device behind the last row written; the scan for U+0000 starts where the
    // device stands, so it is put back first.
    rows.seek(0);
    if (!importRows(target.connection(), rows, dry, &counts, &error)) {
        // Closes the connection and takes away a library made for this import; one that existed
        // before keeps its file.
        target.failed();
        return command.failure(u"%1: %2; nothing was imported"_s.arg(accessFile, error));
    }
    ToolCommand::out() << (dry ? "Would add " : "Added ") << counts.snippetsAdded << " snippets and "
                       << counts.categoriesAdded << " categories"
                       << (target.isNew() ? u" to the new library "_s + library : QString()) << "; skipped "
                       << counts.snippetsSkipped << " snippets and " << counts.categoriesSkipped
                       << " categories already stored" << Qt::endl;
    return Success;
}
