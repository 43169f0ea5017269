#pragma once

#include "core/base/error.h"

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace core::nifti {

// Volumes handed from the inflating thread to the one that uses them, through
// a few buffers: the region means and the seed maps read a run this way.
class VolumeQueue
{
public:
    // One by one: filling from a prototype held one volume more meanwhile.
    VolumeQueue(qint64 volumeBytes, int slots) : m_slots(size_t(slots))
    {
        for (std::vector<char> &slot : m_slots)
            slot.resize(size_t(volumeBytes));
    }

    // Producer: the buffer for volume v, once it is free; null when stopped.
    char *slotToFill(qint64 v)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return v - m_consumed < qint64(m_slots.size()) || m_stopped; });
        return m_stopped ? nullptr : m_slots[size_t(v) % m_slots.size()].data();
    }
    void filled(core::Error error)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (error.isSet()) {
                m_error = error;
                m_stopped = true;
            } else {
                ++m_produced;
            }
        }
        m_changed.notify_all();
    }

    // Consumer: volume v once it is read; null when reading failed.
    const char *slotToUse(qint64 v)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_produced > v || m_stopped; });
        return m_produced > v ? m_slots[size_t(v) % m_slots.size()].data() : nullptr;
    }
    void used()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_consumed;
        }
        m_changed.notify_all();
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
    }
    core::Error error()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }

private:
    std::vector<std::vector<char>> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_produced = 0;
    qint64 m_consumed = 0;
    bool m_stopped = false;
    core::Error m_error;
};

} // namespace core::nifti
