/*
 * Defines the logging category that the header declares for its users.
 */
#include "archive/ArchiveLog.h"

Q_LOGGING_CATEGORY(lcArchive, "vantrel.archive")
