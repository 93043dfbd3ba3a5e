#pragma once

#include <QString>

// The program's skinning layer: a skin file is a Qt style sheet applied to the whole application.
// A missing or unreadable file changes nothing and shows nothing. The second argument is kept for
// callers of the skinning entry point, which always pass the empty text. Returns whether a skin
// was applied; start-up goes on either way.
bool SkinH_AttachEx(const QString &skinPath, const QString &options);

// The skin file of the program in programDir: skinh.She in its data folder; for an installed
// program whose user has none there, the one installed with it (share/vantrel/skinh.She).
QString skinFilePath(const QString &programDir);
