#pragma once

#include <QString>

// The snippet entry dialog's controls by role, under the object names its layout
// (forms/SnippetEntryDialog.ui) gives them.
namespace SnippetEntryControls {

inline const QString kNameBox = QStringLiteral("编辑框6");
inline const QString kCategoryChoice = QStringLiteral("组合框1");
inline const QString kCodeBox = QStringLiteral("编辑框1");
inline const QString kDllDeclarationsBox = QStringLiteral("编辑框2");
inline const QString kDataTypesBox = QStringLiteral("编辑框3");
inline const QString kConstantsBox = QStringLiteral("编辑框4");
inline const QString kNotesBox = QStringLiteral("编辑框5");
inline const QString kAddButton = QStringLiteral("按钮1");
inline const QString kBackButton = QStringLiteral("按钮2");

} // namespace SnippetEntryControls
