#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

#include <optional>

// What SQLite can give back exactly. Half a surrogate pair is no character, and SQLite would fuse
// it with the character after it; U+FFFE and U+FFFF are no characters either, and SQLite reads
// them back as U+FFFD, so that a name bearing one would never be found again. Each of them goes in
// as U+FFFD, and the characters around it stay as they are.
namespace StoredText {

// The text as it reads back once stored; a text without a value is the empty text.
QString readBack(const QString &text);
// The text to bind so that it reads back as readBack(text). The driver hands texts over as UTF-16,
// and SQLite drops a leading U+FEFF as a byte-order mark: such a text goes in behind a mark of its
// own, which SQLite takes away instead.
QString toBind(const QString &text);
// The text that stored bytes spell, a leading U+FEFF kept (QString::fromUtf8 takes it for a
// byte-order mark and drops it); nothing when the bytes are not UTF-8.
std::optional<QString> fromBytes(const QByteArray &bytes);
// The same for reading only: what is not UTF-8 shows as U+FFFD.
QString fromBytesForReading(const QByteArray &bytes);

// A value read with Statements::selectSnippetTextsAsBytesById or selectSnippetFieldAsBytesById, as
// ReadText of the plain column would give it: a text's stored UTF-8 bytes decoded in parts, with
// betweenParts run between them, so that the window can repaint during a 5 MB text (SQLite's own
// conversion takes that in one go); any other value as it is. Nothing when the bytes would not
// read back exactly that way (malformed UTF-8, U+FFFE or U+FFFF, which SQLite turns into U+FFFD,
// a leading byte-order mark): the caller then reads the plain column.
std::optional<QString> fromStoredBytes(const QVariant &value, const std::function<void()> &betweenParts = {});

} // namespace StoredText
