#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One command of vantrel-db: its name, a line for the overview, and what runs it. arguments starts
// with the program's name and the verb's, as typed. The result is the exit status.
struct Verb {
    QString name;
    QString summary;
    int (*run)(const QStringList &arguments);
};

// Every verb, in the order the overview lists them. A new verb is one more file and one more line here.
QList<Verb> allVerbs();

int runCreate(const QStringList &arguments);
int runCheck(const QStringList &arguments);
int runBackup(const QStringList &arguments);
int runRestore(const QStringList &arguments);
int runExport(const QStringList &arguments);
int runImport(const QStringList &arguments);
int runImportAccess(const QStringList &arguments);
int runFind(const QStringList &arguments);
int runShow(const QStringList &arguments);
int runOptimize(const QStringList &arguments);
