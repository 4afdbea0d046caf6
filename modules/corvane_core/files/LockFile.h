#pragma once

#include <string>

namespace Corvane
{
/** Opens the file an advisory lock (flock) is taken on, so that a lock is only ever taken on a regular file.

    Something else in the lock file's place would let every process "lock" something of its own or nothing
    at all: a symbolic link is never followed (it may point anywhere, or nowhere), and a FIFO, socket, device
    or folder cannot be locked in common by the processes that meet there. Such an entry is refused with a
    text that says what it is and names it, or, in a folder of this user's own, replaced by a regular file.
*/
class LockFile
{
public:
    /** What open gives: a descriptor of a regular file (read and write, close-on-exec), or -1 with the
        reason. A failure of the system leaves error set (errno) and refusal empty; an entry that is no
        regular file leaves refusal set. */
    struct Opening
    {
        int descriptor = -1;
        int error = 0;
        std::string refusal;
    };

    /** Opens the lock file at path, making it with mode (less the umask) when it is missing. Never follows
        a symbolic link and never blocks on a FIFO.

        With replaceOddEntry (for a folder that only this user's processes use), a symbolic link, FIFO or
        socket in the lock file's place is removed and a regular file made in its stead. The removal is
        made under an flock on the folder and only after the entry has been seen there again under it, so
        two processes that find the same entry never remove a lock file the other has made meanwhile. A
        folder or device in its place is refused either way. */
    static Opening open (std::string const& path, int mode, bool replaceOddEntry);

    /** The refusal text for an entry of this type (st_mode) at path: "The lock file is a symbolic link,
        not a plain file: <path>". */
    static std::string refusalFor (unsigned int fileMode, std::string const& path);
};
} // namespace Corvane
