#pragma once

#include <QString>

// The about dialog's controls by role, under the object names its layout (forms/AboutDialog.ui)
// gives them.
namespace AboutControls {

inline const QString kBanner = QStringLiteral("标签_图片");
inline const QString kContactText = QStringLiteral("标签");
inline const QString kHomeLink = QStringLiteral("超级链接框");
inline const QString kVersionLabel = QStringLiteral("标签1");
inline const QString kOkButton = QStringLiteral("按钮");

} // namespace AboutControls
