#pragma once

#include "db/Snippet.h"

#include <QList>
#include <QString>
#include <QStringList>

// The starter library of `vantrel-db create --sample`: small, tested Python 3 routines, named and
// annotated in Chinese and English. The Windows API ones reach the system DLLs through ctypes, so
// their DLL declarations, data types and constants fields hold real declarations to paste beside
// the code; the fields a snippet does not need stay empty.
namespace SampleLibrary {

QStringList categories();
// Every snippet files under one of categories(); their IDs are the library's to give.
QList<Snippet> snippets();

} // namespace SampleLibrary
