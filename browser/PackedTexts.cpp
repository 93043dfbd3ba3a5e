#include "browser/PackedTexts.h"

#include <algorithm>

namespace {

// 64 KB: small enough that a short tree wastes little, large enough that a million names make a
// few hundred blocks. A longer text gets a block of its own.
constexpr qsizetype kBlockUnits = 32 * 1024;

} // namespace

PackedTexts::Place PackedTexts::add(QStringView text)
{
    const qsizetype length = text.size();
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < length) {
        const qsizetype size = std::max(kBlockUnits, length);
        m_blocks.push_back({std::make_unique_for_overwrite<char16_t[]>(size_t(size)), size, 0});
        m_blockAt.emplace(m_blocks.back().units.get(), m_blocks.size() - 1);
    }
    Block &block = m_blocks.back();
    std::copy_n(text.utf16(), length, block.units.get() + block.used);
    const Place place = (Place(m_blocks.size() - 1) << 32) | Place(block.used);
    block.used += length;
    return place;
}

QString PackedTexts::text(Place place, qsizetype length) const
{
    const char16_t *units = start(place, length);
    return units ? QString(reinterpret_cast<const QChar *>(units), length) : QString();
}

QString PackedTexts::view(Place place, qsizetype length) const
{
    const char16_t *units = start(place, length);
    return units ? QString::fromRawData(reinterpret_cast<const QChar *>(units), length) : QString();
}

std::optional<PackedTexts::Place> PackedTexts::placeOf(QStringView text) const
{
    const char16_t *units = text.utf16();
    auto after = m_blockAt.upper_bound(units);
    if (units == nullptr || after == m_blockAt.begin())
        return std::nullopt;
    const auto &[blockStart, index] = *std::prev(after);
    const Block &block = m_blocks[index];
    const qsizetype offset = units - blockStart;
    if (offset + text.size() > block.used)
        return std::nullopt;
    return (Place(index) << 32) | Place(offset);
}

void PackedTexts::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_blockAt.clear();
}

const char16_t *PackedTexts::start(Place place, qsizetype length) const
{
    const size_t blockIndex = size_t(place >> 32);
    if (blockIndex >= m_blocks.size())
        return nullptr;
    const Block &block = m_blocks[blockIndex];
    const auto offset = qsizetype(place & 0xFFFFFFFFu);
    return offset + length <= block.used ? block.units.get() + offset : nullptr;
}
