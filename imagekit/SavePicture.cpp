// Saving pictures. The format's writer fills a new file beside the target,
// which replaces the target only once it is complete and closed: a failed save
// leaves whatever was there before.
#include "imagekit/Bitmap.h"
#include "imagekit/FormatTable.h"
#include "imagekit/KitIo.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace imagekit;

void DefaultSaveParams(GflSaveParams* params)
{
    if (!params)
        return;
    std::memset(params, 0, sizeof(*params));
    params->FormatIndex = -1;
    params->Quality = 70;
    params->Compression = 6;
}

namespace
{
std::atomic<unsigned> g_counter{0};

// Creates a new file next to path that nobody else uses; its name is in
// tempPath. It takes the permissions of the file it will replace, if any.
FILE* CreateSibling(const std::string& path, const struct stat* replaced, std::string* tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        *tempPath = path + ".part" + std::to_string(getpid()) + "-" + std::to_string(g_counter++);
        const int fd = open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            if (replaced)
                (void)fchmod(fd, replaced->st_mode & 07777);
            FILE* f = fdopen(fd, "wb");
            if (!f)
            {
                close(fd);
                unlink(tempPath->c_str());
            }
            return f;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

GflError WriteInto(FILE* file, const FormatRow& format, const GflBitmap& bitmap, const GflSaveParams& params)
{
    GflError e;
    try
    {
        e = format.write(file, bitmap, params);
    }
    catch (const std::bad_alloc&)
    {
        e = GFL_ERROR_NO_MEMORY;
    }
    if (e)
        return e;
    if (std::fflush(file) != 0 || std::ferror(file))
        return GFL_ERROR_FILE_WRITE;
    return GFL_NO_ERROR;
}

// A module writes a file it opens itself by name: the new file is made, then
// handed over by its path.
GflError WriteModule(const char* path, const FormatRow& format, const GflBitmap& bitmap, const GflSaveParams& params)
{
    try
    {
        return SaveWithModule(format, path, bitmap, params);
    }
    catch (const std::bad_alloc&)
    {
        return GFL_ERROR_NO_MEMORY;
    }
}

GflError Save(const char* filename, const GflBitmap* bitmap, const GflSaveParams* params)
{
    if (!filename || !*filename || !params)
        return GFL_ERROR_BAD_PARAMETERS;
    const FormatRow* format = FormatAt(params->FormatIndex);
    if (!format || !format->writes())
        return GFL_ERROR_BAD_FORMAT_INDEX;
    if (const GflError e = CheckBitmap(bitmap))
        return e;

    // A link is followed: the file it names is replaced, the link stays.
    std::string path(filename);
    if (char* resolved = realpath(filename, nullptr))
    {
        path = resolved;
        std::free(resolved);
    }
    // Something other than a plain file (a device, a pipe) is written in place.
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
    {
        if (S_ISDIR(st.st_mode))
            return GFL_ERROR_FILE_CREATE;
        if (!format->write)
            return WriteModule(path.c_str(), *format, *bitmap, *params);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return GFL_ERROR_FILE_CREATE;
        const GflError e = WriteInto(f, *format, *bitmap, *params);
        const bool closed = std::fclose(f) == 0;
        return e ? e : (closed ? GFL_NO_ERROR : GFL_ERROR_FILE_WRITE);
    }

    std::string temp;
    FILE* f = CreateSibling(path, exists ? &st : nullptr, &temp);
    if (!f)
        return GFL_ERROR_FILE_CREATE;
    GflError e = GFL_NO_ERROR;
    if (format->write)
    {
        e = WriteInto(f, *format, *bitmap, *params);
    }
    else
    {
        if (std::fclose(f) != 0)
        {
            unlink(temp.c_str());
            return GFL_ERROR_FILE_CREATE;
        }
        e = WriteModule(temp.c_str(), *format, *bitmap, *params);
        // Opened again to sync it, never waiting on what the name may have become.
        f = e ? nullptr : imagekit::OpenRegularFile(temp.c_str());
        if (!e && !f)
            e = GFL_ERROR_FILE_WRITE;
    }
    // Replacing a good file: the new bytes reach the disk before the rename, so
    // a power cut leaves the old file or the new one, never an empty one. New
    // files (every tile of an export) skip the sync: they have nothing to lose.
    if (!e && exists && fsync(fileno(f)) != 0)
        e = GFL_ERROR_FILE_WRITE;
    if (f && std::fclose(f) != 0 && !e)
        e = GFL_ERROR_FILE_WRITE;
    if (!e && std::rename(temp.c_str(), path.c_str()) != 0)
        e = GFL_ERROR_FILE_CREATE;
    if (e)
        unlink(temp.c_str());
    return e;
}
}  // namespace

GflError SaveBitmap(const char* filename, const GflBitmap* bitmap, const GflSaveParams* params)
{
    try
    {
        return Save(filename, bitmap, params);
    }
    catch (const std::bad_alloc&)
    {
        return GFL_ERROR_NO_MEMORY;
    }
}
