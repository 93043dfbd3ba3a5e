#pragma once

#include <cstddef>
#include <utility>

// Memory taken from the system in whole pages and handed back to it the moment it is freed. The
// sort's collation keys are written by several threads at once: blocks taken from the heap came
// from each thread's own arena, which kept them once freed, beside the memory the program went on
// to use (75 MB more at the peak of a million-name listing).
class PageBlock
{
public:
    // Throws std::bad_alloc when the system has no room, as new does.
    explicit PageBlock(std::size_t size);
    ~PageBlock();
    PageBlock(PageBlock &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    PageBlock &operator=(PageBlock &&other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }
    PageBlock(const PageBlock &) = delete;
    PageBlock &operator=(const PageBlock &) = delete;

    char *data() const { return m_data; }

private:
    char *m_data;
    std::size_t m_size;
};
