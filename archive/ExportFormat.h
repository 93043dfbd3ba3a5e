#pragma once

#include <QString>

// The names an export file uses (docs/export-format.md describes the file).
namespace ExportFormat {

inline const QString kFormatName = QStringLiteral("vantrel-export");
inline constexpr int kVersion = 1;

inline const QString kFormatKey = QStringLiteral("format");
inline const QString kVersionKey = QStringLiteral("version");
inline const QString kKindKey = QStringLiteral("kind");
inline const QString kCategoryKind = QStringLiteral("category");
inline const QString kSnippetKind = QStringLiteral("snippet");

inline const QString kNameKey = QStringLiteral("name");
inline const QString kCategoryKey = QStringLiteral("category");
inline const QString kCodeKey = QStringLiteral("code");
inline const QString kDllKey = QStringLiteral("dll");
inline const QString kTypesKey = QStringLiteral("types");
inline const QString kConstantsKey = QStringLiteral("constants");
inline const QString kNotesKey = QStringLiteral("notes");

// The file name ending of an export file.
inline const QString kJsonSuffix = QStringLiteral(".vantrel.jsonl");

} // namespace ExportFormat
