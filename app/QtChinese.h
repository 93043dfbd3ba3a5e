#pragma once

#include <QString>

// Qt's own texts (the text boxes' context menu, the standard buttons and dialogs) in Chinese, as
// the rest of the program, whatever language the system speaks: Qt's qtbase_zh_CN translation,
// from Qt's translations folder or a translations/ folder beside the program. False when neither
// holds it; the program then goes on with Qt's English texts, and the log says so.
bool installQtChinese(const QString &programDir);
