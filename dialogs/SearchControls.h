#pragma once

#include <QString>

// The search dialog's controls by role, under the object names its layout (forms/SearchDialog.ui)
// gives them.
namespace SearchControls {

inline const QString kAscendingRadio = QStringLiteral("单选框1");
inline const QString kDescendingRadio = QStringLiteral("单选框2");
inline const QString kByNameCheck = QStringLiteral("选择框1");
inline const QString kNameBox = QStringLiteral("编辑框1");
inline const QString kByNotesCheck = QStringLiteral("选择框2");
inline const QString kNotesBox = QStringLiteral("编辑框2");
inline const QString kSearchButton = QStringLiteral("按钮1");
inline const QString kBackButton = QStringLiteral("按钮2");

} // namespace SearchControls
