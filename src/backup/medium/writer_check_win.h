#pragma once
// Whether the writer a temporary copy's name tells of may still be at work: the process checks
// behind the leftover rule (TemporaryIsAbandoned).
#include <cstdint>

#include "paths/paths.h"

namespace tv {

// This Windows installation's number in the names of temporary copies.
uint32_t ThisMachineNumber();

// This process as the writer of a temporary copy named now.
TemporaryWriter ThisWriter(uint32_t machine = ThisMachineNumber());

// False only when the writer (on this computer) has certainly ended.
bool WriterMayBeRunning(const TemporaryWriter& writer);

}  // namespace tv
