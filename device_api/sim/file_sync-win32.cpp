/*
 * Commits a stream's flushed data to disk through _commit on its descriptor.
 */
#include <io.h>

#include "file_sync.h"

namespace vr815::sim {

void sync_to_disk(std::FILE* file) { _commit(_fileno(file)); }

}  // namespace vr815::sim
