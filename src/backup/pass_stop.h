#pragma once
// A process-wide request that a running backup pass end at its next file: set when the session
// ends or the monitor is told to exit, never cleared (the process is on its way out).
namespace tv {

void RequestPassStop();
bool PassStopRequested();

}  // namespace tv
