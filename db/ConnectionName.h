#pragma once

#include <QString>

// A connection name no other connection of this process has had: Qt keeps connections in one
// table per process, and a name used twice would hand back the other user's connection.
// purpose says who the connection is for, so that a leaked one names its owner.
QString uniqueConnectionName(const QString &purpose);
