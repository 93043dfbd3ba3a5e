#pragma once

#include <QString>

// SQLite's column affinity from a declared type: a column of INTEGER, REAL or NUMERIC affinity
// turns a text that looks like a number into that number ("007" is stored as 7).
namespace TextAffinity {

bool altersText(const QString &declaredType);

} // namespace TextAffinity
