// Named moments at which a test may end this process, as a kill or a power
// loss would: with QNT_STOP_AT set to a moment's name, the process ends there
// at once (exit code 9), without unwinding, flushing or cleaning up. Unset, a
// stop point costs one comparison.
#pragma once

void StopPoint(const char* Name);
