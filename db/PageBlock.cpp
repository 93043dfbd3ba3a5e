/*
 * Takes a block's pages from mmap, which reports failure as MAP_FAILED rather than null, and
 * unmaps them at the end.
 */
#include "db/PageBlock.h"

#include <new>

#include <sys/mman.h>

PageBlock::PageBlock(std::size_t size)
    : m_data(nullptr)
    , m_size(size)
{
    void *pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char *>(pages);
}

PageBlock::~PageBlock()
{
    if (m_data)
        ::munmap(m_data, m_size);
}
