#pragma once

#include <QString>
#include <QStringView>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// Texts kept one after another in large blocks of UTF-16, exactly as they were given (unpaired
// surrogates included): a million names take a few hundred allocations instead of a million
// strings with a header each, and are freed as quickly. A text is read back by the place add()
// gave and its length.
class PackedTexts
{
public:
    // Where a text starts: its block in the high half, its offset in the low half.
    using Place = quint64;

    Place add(QStringView text);
    QString text(Place place, qsizetype length) const;
    // A string that reads the text in place, without a copy; good until clear().
    QString view(Place place, qsizetype length) const;
    // The place of a text that lies wholly in this store, as view() hands it out.
    std::optional<Place> placeOf(QStringView text) const;
    void clear();

private:
    struct Block {
        std::unique_ptr<char16_t[]> units;
        qsizetype size = 0;
        qsizetype used = 0;
    };

    const char16_t *start(Place place, qsizetype length) const;

    std::vector<Block> m_blocks;
    // Each block's index by the address it starts at.
    std::map<const char16_t *, size_t> m_blockAt;
};
