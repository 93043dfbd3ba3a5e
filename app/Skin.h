#pragma once

#include <QString>

// The program's skinning layer: a skin file is a Qt style sheet applied to the whole application.
// A missing or unreadable file changes nothing and shows nothing. The second argument is kept for
// callers of the skinning entry point, which always pass the empty text. Returns whether a skin
// was applied; start-up goes on either way.
bool SkinH_AttachEx(const QString &skinPath, const QString &options);
