#pragma once

#include <QLoggingCategory>

// Exports, imports and backups: why one failed, for whoever reads the terminal or the log.
Q_DECLARE_LOGGING_CATEGORY(lcArchive)
