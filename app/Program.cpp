#include "app/Program.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/QtChinese.h"
#include "archive/DailyBackup.h"
#include "db/LibraryLocation.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QIcon>

#include <memory>

using namespace Qt::Literals::StringLiterals;

int runProgram(const QString &programDir, const MessageRoutine &messages, const QStringList &arguments)
{
    if (const std::optional<int> answered = CommandLine::answer(arguments))
        return *answered;
    installQtChinese(programDir);
    const LibraryLocation library = LibraryLocation::choose(arguments, programDir);
    if (!library.isValid()) {
        messages.ShowMessage(library.problemMessage(), MessageRoutine::kErrorStyle);
        return EXIT_FAILURE;
    }
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addFile(u":/icons/vantrel-%1.png"_s.arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    const auto window = std::make_unique<MainWindow>(programDir, library, messages);
    if (!window->OnMainWindowCreated())
        return EXIT_FAILURE;
    window->show();
    // Behind the window, on a thread of its own; ended (and its half-made copy removed) at exit. A
    // server's database is backed up by the server's own tools (pg_dump), not by the program.
    DailyBackup backup(library.filePath());
    if (library.kind() == LibraryLocation::Kind::File)
        backup.start(QDate::currentDate());
    return QApplication::exec();
}
