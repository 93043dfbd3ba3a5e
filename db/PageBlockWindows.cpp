/*
 * Reserves and commits the pages in one call; MEM_RELEASE requires size 0 and frees the whole
 * reservation.
 */
#include "db/PageBlock.h"

#include <new>

#include <windows.h>

PageBlock::PageBlock(std::size_t size)
    : m_data(static_cast<char *>(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)))
    , m_size(size)
{
    if (!m_data)
        throw std::bad_alloc();
}

PageBlock::~PageBlock()
{
    if (m_data)
        ::VirtualFree(m_data, 0, MEM_RELEASE);
}
