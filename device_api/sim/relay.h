// The device's end of the line as a tap: every byte passed on between the
// host's line and a real device's, unchanged and at once, both ways, and
// written down when recording. Nothing here knows the protocol.
#ifndef VR815_SIM_RELAY_H
#define VR815_SIM_RELAY_H

#include "child_process.h"
#include "line.h"
#include "recorder.h"
#include "transport.h"

namespace vr815::sim {

/// Relays until a stop request, the hosted program's end (hosted not null),
/// or with once the first host's leaving or the device's hang-up. The
/// device's line hanging up takes the host's line down for good, as the
/// simulated device's own hang-up does; so does a write to it that fails.
/// Each chunk is recorded, when recorder is not null, before it is passed
/// on, and so are a host's coming and going and the device's hang-up.
void relay(Transport& host, Line& device, Recorder* recorder, bool once,
           ChildProcess* hosted);

}  // namespace vr815::sim

#endif  // VR815_SIM_RELAY_H
