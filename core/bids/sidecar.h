#pragma once

#include "core/base/error.h"

#include <QString>

#include <optional>

namespace core::bids {

// The JSON sidecar BIDS puts beside an image: sub-01_task-rest_bold.nii.gz
// has sub-01_task-rest_bold.json, as do its surface forms (.func.gii,
// .dtseries.nii).
QString sidecarPath(const QString &imagePath);

// RepetitionTime in seconds from a sidecar; nothing when the file or the key
// is absent; an error when the file is not JSON or the value not a positive
// number.
core::Result<std::optional<double>> sidecarRepetitionTime(const QString &sidecar);

} // namespace core::bids
