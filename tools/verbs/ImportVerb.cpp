// import: the snippets and categories of an export file added to a library.

#include "archive/LibraryImport.h"
#include "db/DbConnection.h"
#include "tools/LibraryArgument.h"
#include "tools/ProgressLine.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

int runImport(const QStringList &arguments)
{
    ToolCommand command(u"import"_s,
                        u"Adds the categories and snippets of an export file (vantrel-db export, or a backup "
                        u"taken before a delete) in one transaction. A category already there by name, and a "
                        u"snippet equal in name, category and all five texts to one stored, are skipped. A file "
                        u"that is not a valid export is refused with its line and the reason, and nothing changes."_s);
    const QCommandLineOption dryRun(u"dry-run"_s, u"Tell what would be added and skipped; change nothing."_s);
    command.parser().addOption(dryRun);
    command.addPositional(u"PATH"_s, u"The library file, or a postgresql:// URI."_s, ToolCommand::Takes::Library);
    command.addPositional(u"FILE"_s, u"The export file; - reads stdin."_s);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;

    const QString source = command.positional().at(1);
    // For "-" the QFile gets no name, because it is then opened on the stdin handle instead of a
    // path.
    QFile file(source == u"-"_s ? QString() : source);
    const bool opened = source == u"-"_s ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    // The export file is opened before the library, so a mistyped FILE ends the command before any
    // connection is made.
    if (!opened)
        return command.failure(u"cannot read %1: %2"_s.arg(source, file.errorString()));
    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(command.positional().at(0), connection, &error))
        return command.failure(error);

    // The file is read line by line, so how far it has been read tells how far the import has come;
    // a pipe has no size to tell.
    ProgressLine progress(u"read"_s, ProgressLine::Unit::Bytes);
    // A pipe gets -1 as its total. A regular file redirected to stdin is not sequential, so its
    // size is still known.
    const qint64 total = file.isSequential() ? -1 : file.size();
    // The callback ignores the count it is handed and asks the file for its position, since this
    // line counts bytes. It refers to file and progress, so both are declared before the import
    // and outlive it.
    LibraryImport import(connection.database());
    import.setProgress([&progress, &file, total](qint64) { progress.update(file.pos(), total);
});
LibraryImport::Counts counts;
const bool dry = command.parser().isSet(dryRun);
// One call serves both modes: dry is passed down, and the counts it fills are worded below as
// "Would add" or "Added". On failure the counts are not shown.
if (!import.run(file, dry, &counts, &error))
    return command.failure(u"%1: %2; nothing was imported"_s.arg(source, error));
ToolCommand::out() << (dry ? "Would add " : "Added ") << counts.snippetsAdded << " snippets and "
                   << counts.categoriesAdded << " categories; skipped " << counts.snippetsSkipped << " snippets and "
                   << counts.categoriesSkipped << " categories already stored" << Qt::endl;
return Success;
}
