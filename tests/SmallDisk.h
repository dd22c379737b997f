// Small file systems for the full-disk tests: a tmpfs mounted on a folder of
// the test's. The process first moves into a mount namespace of its own, so
// that its mounts are seen by it only and go with it: as root, or as an
// ordinary user inside a user namespace of its own (as `unshare -rm` does)
// where the kernel allows it. A process that already runs threads can't move;
// as root it then mounts in place. A test that can't mount is skipped with the
// reason.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace smalldisk
{
inline bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

// Moves the process into a mount namespace of its own, once; it must still
// run one thread, so programs that need it call it before anything starts one.
// Empty when done, else why not.
inline const std::string& PrivateMounts()
{
    static const std::string why = []() -> std::string {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS) != 0)
        {
            if (errno != EPERM)
                return std::string("no mount namespace: ") + std::strerror(errno);
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return std::string("no user namespace: ") + std::strerror(errno);
            // Root inside, the user outside.
            if (!WriteProcFile("/proc/self/setgroups", "deny") ||
                !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                return std::string("the user namespace's ids not mapped: ") + std::strerror(errno);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts stay shared: ") + std::strerror(errno);
        return std::string();
    }();
    return why;
}

// A tmpfs with the options (e.g. "size=256k") and mount flags on the folder,
// made when missing, while the object lives.
class SmallDisk
{
public:
    SmallDisk(const std::filesystem::path& folder, const char* options, unsigned long flags = 0) : folder(folder)
    {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string& privateWhy = PrivateMounts();
        if (!privateWhy.empty() && ::geteuid() != 0)
        {
            why = privateWhy;
            return;
        }
        if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, options) != 0)
            why = std::string("mount not permitted: ") + std::strerror(errno) +
                  (privateWhy.empty() ? "" : " (" + privateWhy + ")");
    }
    ~SmallDisk()
    {
        if (mounted())
            ::umount2(folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return why.empty(); }

    std::filesystem::path filler() const { return folder / "filler"; }

    // The filler (re)written so that only the given number of blocks stays
    // free; false when fewer are free without it.
    bool leaveFree(uint64_t blocks) const
    {
        std::error_code ignored;
        std::filesystem::remove(filler(), ignored);
        struct statvfs disk;
        if (::statvfs(folder.c_str(), &disk) != 0 || disk.f_bavail < blocks)
            return false;
        {
            std::ofstream out(filler(), std::ios::binary);
            const std::vector<char> bytes(size_t((disk.f_bavail - blocks) * disk.f_bsize), 1);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            if (!out.flush())
                return false;
        }
        return ::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == blocks;
    }

    uint64_t blockSize() const
    {
        struct statvfs disk;
        return ::statvfs(folder.c_str(), &disk) == 0 ? disk.f_bsize : 0;
    }

    const std::filesystem::path folder;
    std::string why;  // empty when mounted
};
}  // namespace smalldisk
