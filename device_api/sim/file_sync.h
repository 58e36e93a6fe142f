// Making what was written to a file survive the machine losing power: one
// implementation per platform, file_sync-posix.cpp and file_sync-win32.cpp.
#ifndef VR815_SIM_FILE_SYNC_H
#define VR815_SIM_FILE_SYNC_H

#include <cstdio>

namespace vr815::sim {

/// Hands what was flushed to the file so far to the disk, and waits until
/// it is there. Does nothing for what is not a file on a disk (a pipe, a
/// terminal).
void sync_to_disk(std::FILE* file);

}  // namespace vr815::sim

#endif  // VR815_SIM_FILE_SYNC_H
