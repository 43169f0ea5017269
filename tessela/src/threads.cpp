/*
 * Shares one atomic budget of extra threads: an ExtraThreads object takes up to the number wanted
 * and its destructor returns it.
 */
#include "tessela/threads.h"

#include <atomic>

namespace tessela {
namespace {

constexpr int NoBudget = -1;
std::atomic<int> budget{NoBudget}; // threads still to be had, or NoBudget

} // namespace

void setExtraThreadBudget(int threads)
{
    budget.store(threads < 0 ? NoBudget : threads);
}

ExtraThreads::ExtraThreads(unsigned wanted)
{
    int available = budget.load();
    while (available != NoBudget) {
        const int take = std::min<int>(available, int(wanted));
        // A failed exchange reloads available, so take is recomputed; 5 wanted with 3 left gives
        // 3.
        if (budget.compare_exchange_weak(available, available - take)) {
            count = unsigned(take);
            fromBudget = true;
            return;
        }
    }
    count = wanted;
}

ExtraThreads::~ExtraThreads()
{
    if (fromBudget && count > 0)
        budget.fetch_add(int(count));
}

} // namespace tessela
