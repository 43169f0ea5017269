#pragma once

#include "core/protocol.h"

#include <QString>

namespace core::bids {
struct EventProtocol;
}

namespace core {

// A BIDS events table's conditions as the host's protocol in volumes, named
// after the events file, with the single-volume flags the host sets.
Protocol protocolFromEvents(const QString &eventsFile, const bids::EventProtocol &events);

} // namespace core
