#pragma once

#include <QByteArray>
#include <QString>

// The name SQLite's C interface takes for a file: UTF-8 on every system, with the system's
// separators. SQLite turns it into a wide name on Windows itself; the local 8-bit encoding there
// is the ANSI code page, which loses every character outside it (a folder named 资料库, say).
namespace SqliteFileName {

QByteArray of(const QString &path);

} // namespace SqliteFileName
