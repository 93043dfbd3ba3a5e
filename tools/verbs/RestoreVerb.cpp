// restore: a backup put in place of a library, the library replaced kept as a backup itself.

#include "archive/BackupFolder.h"
#include "archive/LibraryCheck.h"
#include "archive/OnlineBackup.h"
#include "tools/LibraryArgument.h"
#include "tools/ProgressLine.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

int runRestore(const QStringList &arguments)
{
    ToolCommand command(u"restore"_s,
                        u"Checks a backup and copies it into the library at PATH. The library it replaces is "
                        u"first copied to the backups folder beside it. Run it while the program is closed."_s);
    command.addPositional(u"BACKUP"_s, u"The backup file (a library file)."_s);
    command.addPositional(u"PATH"_s, u"The library to replace; made when missing."_s);
    command.setOnServer(u"pg_restore brings back what pg_dump copied"_s);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    const QString backup = LibraryArgument::file(command.positional().at(0));
    const QString path = LibraryArgument::file(command.positional().at(1));

    // The backup is checked before anything at PATH is touched, so a refused one leaves the
    // library and its backups folder as they were.
    const LibraryCheck::Report report = LibraryCheck::run(backup);
    if (!report.refusals.isEmpty())
        return command.failure(
            u"%1 is no usable library, nothing was changed: %2"_s.arg(backup, report.refusals.join(u"; "_s)));
    OnlineBackup::Options options;
    options.pagesPerStep = 1024;
    QString error;
    // With no library at PATH there is nothing to keep, so the backup is simply copied to a new
    // file and the command ends here.
    if (!QFileInfo::exists(path)) {
        if (!OnlineBackup::toNewFile(backup, path, options, &error))
            return command.failure(error);
        ToolCommand::out() << "Restored " << backup << " to " << path << Qt::endl;
        return Success;
    }
    const QString folder = BackupFolder::of(path);
    const QString kept =
        QDir(folder).filePath(u"before-restore-"_s + BackupFolder::stamp(QDateTime::currentDateTime()) + u".Mdb"_s);
    // The order matters: the folder must exist before the copy goes into it, and the copy must
    // succeed before the library is overwritten. If either step fails, the command stops with the
    // library still in place.
    if (!BackupFolder::ensure(folder, &error) || !OnlineBackup::toNewFile(path, kept, options, &error))
        return command.failure(u"the library could not be kept as a backup, so it was not replaced: "_s + error);
    ProgressLine progress(u"pages restored"_s);
    // Set only now, so the safety copy above runs without progress. The callback is given the
    // pages still to do: with 5000 in total and 3976 remaining, it shows 1024.
    options.progress = [&progress](int remaining, int total) { progress.update(total - remaining, total); };
    // From here the library itself is written, so a failure names the kept copy for the user to go
    // back to.
    if (!OnlineBackup::intoExisting(backup, path, options, &error))
        return command.failure(u"%1 (the library before the restore is kept as %2)"_s.arg(error, kept));
    ToolCommand::out() << "Restored " << backup << " to " << path << "; the library it replaced is kept as " << kept
                       << Qt::endl;
    return Success;
}
