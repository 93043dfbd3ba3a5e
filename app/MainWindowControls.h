#pragma once

#include <QString>
#include <QStringList>

// The main window's controls by role, under the object names its layout (forms/MainWindow.ui)
// gives them: the names by which tests, their helpers and the benchmark find them.
namespace MainWindowControls {

inline const QString kAddSnippetButton = QStringLiteral("按钮1");
inline const QString kSearchButton = QStringLiteral("按钮2");
inline const QString kDeleteSnippetButton = QStringLiteral("按钮3");
inline const QString kCategoryManagerButton = QStringLiteral("按钮4");
inline const QString kSettingsButton = QStringLiteral("按钮5");
inline const QString kAboutButton = QStringLiteral("按钮6");
inline const QString kExitButton = QStringLiteral("按钮7");
inline const QString kTree = QStringLiteral("树型框1");
inline const QString kReloadButton = QStringLiteral("按钮_初始");
inline const QString kCopyButton = QStringLiteral("按钮_功能");
inline const QString kOutputGroup = QStringLiteral("分组框2");
inline const QString kOutputBox = QStringLiteral("编辑框1");
inline const QString kCodeRadio = QStringLiteral("单选框1");
inline const QString kDllDeclarationsRadio = QStringLiteral("单选框2");
inline const QString kDataTypesRadio = QStringLiteral("单选框3");
inline const QString kConstantsRadio = QStringLiteral("单选框4");
inline const QString kNotesRadio = QStringLiteral("单选框5");
inline const QString kCodeIndicator = QStringLiteral("标签_代码");
inline const QString kDllDeclarationsIndicator = QStringLiteral("标签_声明");
inline const QString kDataTypesIndicator = QStringLiteral("标签_数据");
inline const QString kConstantsIndicator = QStringLiteral("标签_常量");
inline const QString kNotesIndicator = QStringLiteral("标签_备注");
inline const QString kProjectLink = QStringLiteral("超级链接框");
inline const QString kProjectNameBox = QStringLiteral("编辑框2");

// The five view modes in their order: code, DLL declarations, data types, constants, notes.
inline const QStringList kModeRadios{kCodeRadio, kDllDeclarationsRadio, kDataTypesRadio, kConstantsRadio, kNotesRadio};
inline const QStringList kModeIndicators{kCodeIndicator, kDllDeclarationsIndicator, kDataTypesIndicator,
                                         kConstantsIndicator, kNotesIndicator};

} // namespace MainWindowControls
