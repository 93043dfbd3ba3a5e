#pragma once

#include <QString>
#include <QtGlobal>

// One row of the category table.
struct Category {
    qint64 id = 0;
    QString name;
};
