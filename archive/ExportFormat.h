#pragma once

#include <QString>

#include <array>

// The names an export file uses (docs/export-format.md describes the file).
namespace ExportFormat {

inline const QString kFormatName = QStringLiteral("vantrel-export");
// Version 2 carries texts that are not UTF-8 in base64 and ends with a record of its counts; the
// reader still reads version 1.
inline constexpr int kVersion = 2;
inline constexpr int kFirstVersionWithEnd = 2;

inline const QString kFormatKey = QStringLiteral("format");
inline const QString kVersionKey = QStringLiteral("version");
inline const QString kKindKey = QStringLiteral("kind");
inline const QString kCategoryKind = QStringLiteral("category");
inline const QString kSnippetKind = QStringLiteral("snippet");
inline const QString kEndKind = QStringLiteral("end");

inline const QString kNameKey = QStringLiteral("name");
inline const QString kCategoryKey = QStringLiteral("category");
inline const QString kCodeKey = QStringLiteral("code");
inline const QString kDllKey = QStringLiteral("dll");
inline const QString kTypesKey = QStringLiteral("types");
inline const QString kConstantsKey = QStringLiteral("constants");
inline const QString kNotesKey = QStringLiteral("notes");
// The same field with its bytes in base64, where they are not UTF-8.
inline const QString kBase64Suffix = QStringLiteral("_base64");
// The end record's counts of the lines before it.
inline const QString kCategoriesKey = QStringLiteral("categories");
inline const QString kSnippetsKey = QStringLiteral("snippets");

// A snippet's text fields in the order of snippetFields().
inline const std::array<QString, 7> kSnippetKeys{kNameKey,  kCategoryKey,  kCodeKey, kDllKey,
                                                 kTypesKey, kConstantsKey, kNotesKey};

// The file name ending of an export file.
inline const QString kJsonSuffix = QStringLiteral(".vantrel.jsonl");

} // namespace ExportFormat
