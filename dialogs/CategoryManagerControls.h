#pragma once

#include <QString>

// The category manager's controls by role, under the object names its layout
// (forms/CategoryManagerDialog.ui) gives them.
namespace CategoryManagerControls {

inline const QString kNewNameBox = QStringLiteral("编辑框1");
inline const QString kAddButton = QStringLiteral("按钮1");
inline const QString kCategoryList = QStringLiteral("超级列表框");
// The category picked for renaming: its ID and its name as listed.
inline const QString kPickedIdBox = QStringLiteral("编辑框3");
inline const QString kPickedNameBox = QStringLiteral("编辑框2");
inline const QString kRenameToBox = QStringLiteral("编辑框4");
inline const QString kRenameButton = QStringLiteral("按钮2");
inline const QString kDeleteButton = QStringLiteral("按钮4");
inline const QString kBackButton = QStringLiteral("按钮3");

} // namespace CategoryManagerControls
