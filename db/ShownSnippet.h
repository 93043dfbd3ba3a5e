#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A snippet as the user saw it before confirming a change to it: its ID, its name and, where the
// view showed it (beneath its category, not among search hits), its category. IDs come back after
// a restore, so the ID alone does not tell that a row is the one the user meant.
struct ShownSnippet {
    qint64 id = 0;
    QString name;
    std::optional<QString> category;
};
