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
    }
    Block &block = m_blocks.back();
    std::copy_n(text.utf16(), length, block.units.get() + block.used);
    const Place place = (Place(m_blocks.size() - 1) << 32) | Place(block.used);
    block.used += length;
    return place;
}

QString PackedTexts::text(Place place, qsizetype length) const
{
    const size_t blockIndex = size_t(place >> 32);
    if (blockIndex >= m_blocks.size())
        return {};
    const Block &block = m_blocks[blockIndex];
    const auto offset = qsizetype(place & 0xFFFFFFFFu);
    if (offset + length > block.used)
        return {};
    return QString(reinterpret_cast<const QChar *>(block.units.get() + offset), length);
}

void PackedTexts::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
}
