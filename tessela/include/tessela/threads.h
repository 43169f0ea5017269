#pragma once

// The threads the library's parallel measures add beside their caller come
// from one budget for the whole process, so that a program computing several
// matrices at once (one per worker) keeps its workers plus these within the
// CPUs it may use. Without a budget each call may use every hardware thread.

#include "tessela/tessela.h"

namespace tessela {

// Sets how many threads all calls together may add; negative: no budget.
TESSELA_EXPORT void setExtraThreadBudget(int threads);

// Up to `wanted` threads taken from the budget for the life of the object.
class TESSELA_EXPORT ExtraThreads
{
public:
    explicit ExtraThreads(unsigned wanted);
    ~ExtraThreads();
    ExtraThreads(const ExtraThreads &) = delete;
    ExtraThreads &operator=(const ExtraThreads &) = delete;

    unsigned granted() const { return count; }

private:
    unsigned count = 0;
    bool fromBudget = false;
};

} // namespace tessela
