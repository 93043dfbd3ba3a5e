#include "app/Program.h"

#include "app/MainWindow.h"
#include "archive/DailyBackup.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QIcon>

#include <memory>

using namespace Qt::Literals::StringLiterals;

int runProgram(const QString &programDir, const MessageRoutine &messages)
{
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addFile(u":/icons/vantrel-%1.png"_s.arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    const auto window = std::make_unique<MainWindow>(programDir, messages);
    if (!window->OnMainWindowCreated())
        return EXIT_FAILURE;
    window->show();
    // Behind the window, on a thread of its own; ended (and its half-made copy removed) at exit.
    DailyBackup backup(QDir(programDir).filePath(u"db.Mdb"_s));
    backup.start(QDate::currentDate());
    return QApplication::exec();
}
