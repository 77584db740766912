// core/save — atomic whole-file saves with the failure in the log.
// Depends on platform/os (OS_WriteFileAtomic: temporary, write, fsync, rename, folder fsync) and
// core/log.
#include "core/save.h"

#include "core/log.h"
#include "platform/os/os.h"

bool SAV_WriteFile(const std::string& path, const void* data, size_t size, const char* what)
{
    if (os::OS_WriteFileAtomic(path, data, size)) return true;
    LOG_Write("%s : could not save %s (%s); the previous copy is kept", what ? what : "Save", path.c_str(),
              os::OS_LastError().c_str());
    return false;
}
