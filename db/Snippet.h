#pragma once

#include <QString>
#include <QtGlobal>

// One row of the snippet table. A snippet refers to its category by the category's name.
struct Snippet {
    qint64 id = 0;
    QString name;
    QString category;
    QString code;
    QString dllDeclarations;
    QString dataTypes;
    QString constants;
    QString notes;

    bool operator==(const Snippet &) const = default;
};
