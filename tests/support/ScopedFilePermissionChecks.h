#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Corvane::Testing
{

/** While it lives, the calling thread, and every thread it starts meanwhile, is held to the permission
    bits of files and folders even when the tests run as root: the capabilities that pass over them
    (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) leave its effective set and come back at the end. A folder
    made 0555 then refuses new files as it does for any user. Without those capabilities (an ordinary
    user) nothing changes. */
class ScopedFilePermissionChecks
{
public:
    ScopedFilePermissionChecks()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (syscall (SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { saved[0], saved[1] };
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active = syscall (SYS_capset, &header, lowered) == 0;
    }

    ~ScopedFilePermissionChecks()
    {
        if (active)
            syscall (SYS_capset, &header, saved);
    }

    ScopedFilePermissionChecks (ScopedFilePermissionChecks const&) = delete;
    ScopedFilePermissionChecks& operator= (ScopedFilePermissionChecks const&) = delete;

private:
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
    bool active = false;
};

} // namespace Corvane::Testing
