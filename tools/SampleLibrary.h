#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The starter library of `vantrel-db create --sample`: small, tested Python 3 routines, named and
// annotated in Chinese and English. The Windows API ones reach the system DLLs through ctypes, so
// their DLL declarations, data types and constants fields hold real declarations to paste beside
// the code; the fields a snippet does not need stay empty.
namespace SampleLibrary {

struct Snippet {
    QString name;
    QString category;
    QString code;
    QString dllDeclarations;
    QString dataTypes;
    QString constants;
    QString notes;
};

QStringList categories();
// Every snippet files under one of categories().
QList<Snippet> snippets();

} // namespace SampleLibrary
