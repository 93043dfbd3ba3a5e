#include "app/CommandLine.h"
#include "app/Program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Help and the version are answered without reaching for a display, so they work over ssh too.
    QStringList typed;
    for (int i = 0; i < argc; ++i)
        typed << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::answersAlone(typed)) {
        QCoreApplication app(argc, argv);
        return CommandLine::answer(QCoreApplication::arguments()).value_or(0);
    }
    QApplication app(argc, argv);
    return runProgram(QCoreApplication::applicationDirPath(), MessageRoutine(), QCoreApplication::arguments());
}
