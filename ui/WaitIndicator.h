#pragma once

#include "db/LibraryWait.h"
#include "ui/UiYield.h"

#include <optional>

// Shows a wait on the library as a person sees one: the busy cursor over the program's windows,
// which go on painting meanwhile; clicks and keys wait until the library has answered.
class WaitIndicator : public LibraryWait
{
public:
    explicit WaitIndicator(UiYield &yield);
    ~WaitIndicator() override;
    WaitIndicator(const WaitIndicator &) = delete;
    WaitIndicator &operator=(const WaitIndicator &) = delete;

    void stillWaiting() override;
    void waitOver() override;

private:
    UiYield &m_yield;
    std::optional<UiYield::Loop> m_loop;
};
