#pragma once

#include <QString>
#include <QStringView>

#include <memory>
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
    void clear();

private:
    struct Block {
        std::unique_ptr<char16_t[]> units;
        qsizetype size = 0;
        qsizetype used = 0;
    };

    std::vector<Block> m_blocks;
};
