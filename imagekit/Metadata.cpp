/*
 * Copies the Exif, IPTC and ICC blocks of an open picture file into a linked list on its bitmap
 * and looks them up there. AttachMetadata wraps the caller's descriptor in a DescriptorIo, lets
 * exiv2 parse it, encodes each block again and passes it to Append. FindMetadata walks that list
 * and answers the Has functions. Metadata is optional: a failure while parsing or storing is
 * swallowed, and the bitmap keeps the blocks added before it.
 */
#include "imagekit/Metadata.h"

#include "imagekit/DescriptorReader.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <exiv2/exiv2.hpp>
#include <sys/mman.h>

namespace imagekit
{
void InitMetadata()
{
    // exiv2's log level and XMP parser are global to the process, so they are set up once even
    // when several threads load at the same time. AttachMetadata calls this too and so does not
    // depend on InitLibrary.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

namespace
{
// Tags of a TIFF's first directory that describe how the pixels are stored
// (and blocks kept elsewhere: ICC, IPTC, XMP, Photoshop resources).
bool IsTiffStructureTag(uint16_t tag)
{
    switch (tag)
    {
    // Tag 0x0112 is absent on purpose from these cases: StripTiffStructure drops it only when its
    // value is 1.
    case 0x00FE: case 0x00FF: case 0x0100: case 0x0101: case 0x0102: case 0x0103: case 0x0106: case 0x0107:
    case 0x0108: case 0x0109: case 0x010A: case 0x0111: case 0x0115: case 0x0116: case 0x0117: case 0x0118:
    case 0x0119: case 0x011A: case 0x011B: case 0x011C: case 0x0122: case 0x0123: case 0x0128: case 0x013D:
    case 0x0140: case 0x0142: case 0x0143: case 0x0144: case 0x0145: case 0x014A: case 0x0152: case 0x0153:
    case 0x0154: case 0x0155: case 0x015B: case 0x0200: case 0x0201: case 0x0202: case 0x0203: case 0x0205:
    case 0x0206: case 0x0207: case 0x0208: case 0x0209: case 0x0211: case 0x0212: case 0x0213: case 0x0214:
    case 0x02BC: case 0x83BB: case 0x8649: case 0x8773:
        return true;
    default:
        return false;
    }
}

// Removes entries that describe the file's storage and not the picture. Within group Image the tag
// decides; groups of further pictures go entirely; a group not named here, such as Photo or
// GPSInfo, is kept.
void StripTiffStructure(Exiv2::ExifData& exif)
{
    for (auto it = exif.begin(); it != exif.end();)
    {
        const std::string group = it->groupName();
        bool drop = false;
        if (group == "Image")
            drop = IsTiffStructureTag(it->tag()) || (it->tag() == 0x0112 && it->count() > 0 && it->toLong() == 1);
        else
            // Further pictures of the file (previews, the raw data) are structure only.
            drop = group.compare(0, 8, "SubImage") == 0 || group == "Image2" || group == "Image3" ||
                   group == "SubThumb1" || group == "Thumbnail";
        // erase invalidates the iterator and returns the one that follows, which is why the loop
        // header does not advance.
        it = drop ? exif.erase(it) : std::next(it);
    }
}

// The kit's open file as exiv2's input, read only. Parsers that want the
// whole file at once get it mapped, as exiv2 maps the files it opens itself.
class DescriptorIo : public Exiv2::BasicIo
{
public:
    DescriptorIo(int fd, const char* path) : m_in(fd), m_path(path ? path : "") {}
    ~DescriptorIo() override { munmap(); }

    // exiv2 expects 0 for success. Each open goes back to the start, since parsers read from
    // there.
    int open() override
    {
        m_open = m_in.valid();
        m_in.seek(0);
        return m_open ? 0 : 1;
    }
    // Ends the mapping and marks the object closed; exiv2 may open it again later.
    int close() override
    {
        m_open = false;
        return munmap();
    }
    long write(const Exiv2::byte*, long) override { return 0; }
    long write(Exiv2::BasicIo&) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }
    void transfer(Exiv2::BasicIo&) override { throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "transfer"); }

    Exiv2::DataBuf read(long count) override
    {
        // A damaged length field could ask for an enormous buffer; a count beyond the file's size
        // is refused before anything is allocated.
        if (count < 0 || count > m_in.size())
            throw Exiv2::Error(Exiv2::kerInvalidMalloc);
        Exiv2::DataBuf buffer(count);
        // A read near the end may deliver less than count, so the buffer's size is set to what
        // arrived.
        buffer.size_ = read(buffer.pData_, count);
        return buffer;
    }
    long read(Exiv2::byte* buffer, long count) override
    {
        // A negative count would turn into a huge size_t, so it reads nothing.
        return count > 0 ? long(m_in.read(buffer, size_t(count))) : 0;
    }
    int getb() override { return m_in.get(); }
    int seek(long offset, Position from) override
    {
        return m_in.seek(int64_t(offset), from == cur ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET) ? 0 : 1;
    }

    Exiv2::byte* mmap(bool writeable) override
    {
        // The system call rejects a length of 0, and a writeable view cannot be given of a file
        // opened for reading.
        if (writeable || !m_in.valid() || m_in.size() == 0)
            throw Exiv2::Error(Exiv2::kerCallFailed, m_path, "read only or empty", "mmap");
        // Repeated calls share one mapping, so a single munmap is enough to release it.
        if (!m_mapped)
        {
            void* at = ::mmap(nullptr, size_t(m_in.size()), PROT_READ, MAP_PRIVATE, m_in.fd(), 0);
            if (at == MAP_FAILED)
                throw Exiv2::Error(Exiv2::kerCallFailed, m_path, Exiv2::strError(), "mmap");
            m_mapped = at;
            m_mappedBytes = size_t(m_in.size());
        }
        return static_cast<Exiv2::byte*>(m_mapped);
    }
    int munmap() override
    {
        // Clearing the pointer makes a further call return 0 without effect; the destructor relies
        // on this after close.
        const int result = m_mapped ? ::munmap(m_mapped, m_mappedBytes) : 0;
        m_mapped = nullptr;
        return result;
    }

    long tell() const override { return long(m_in.tell()); }
    size_t size() const override { return size_t(m_in.size()); }
    bool isopen() const override { return m_open; }
    int error() const override { return m_in.failed() ? 1 : 0; }
    bool eof() const override { return m_in.ended(); }
    std::string path() const override { return m_path; }

private:
    imagekit::DescriptorReader m_in;
    std::string m_path;
    bool m_open = false;
    void* m_mapped = nullptr;
    size_t m_mappedBytes = 0;
};

// Joins head and data into one block from the kit's allocator and hangs it at the end of the
// bitmap's list. Both inputs are copied. Without memory the block is left out, with no error to
// the caller.
void Append(GflBitmap* bitmap, uint32_t kind, const uint8_t* head, size_t headSize, const uint8_t* data,
            size_t size)
{
    // Size is a 32-bit field, so a block that would not fit is left out and not cut.
    if (size == 0 || headSize + size > UINT32_MAX)
        return;
    auto* node = static_cast<GflMetaData*>(KitCalloc(1, sizeof(GflMetaData)));
    if (!node)
        return;
    node->Data = static_cast<uint8_t*>(KitMalloc(headSize + size));
    if (!node->Data)
    {
        KitFree(node);
        return;
    }
    if (headSize)
        std::memcpy(node->Data, head, headSize);
    std::memcpy(node->Data + headSize, data, size);
    node->Kind = kind;
    node->Size = uint32_t(headSize + size);
    // tail points at the link to be set, first the bitmap's own, then each node's Next, so an
    // empty list needs no special case and blocks keep the order they were added in.
    GflMetaData** tail = &bitmap->MetaData;
    while (*tail)
        tail = &(*tail)->Next;
    *tail = node;
}
}  // namespace

void AttachMetadata(int fd, const char* path, GflBitmap* bitmap, bool tiffStructured)
{
    InitMetadata();
    try
    {
        // exiv2 takes ownership of the DescriptorIo, which therefore lives as long as image does.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new DescriptorIo(fd, path)));
        if (!image.get())
            return;
        image->readMetadata();

        // A copy, so that stripping and encoding leave the image's own data alone.
        Exiv2::ExifData exif = image->exifData();
        if (tiffStructured)
            StripTiffStructure(exif);
        if (!exif.empty())
        {
            Exiv2::Blob blob;
            // The file's byte order is kept; an image that reports none is encoded as
            // little-endian.
            const Exiv2::ByteOrder order =
                image->byteOrder() == Exiv2::bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian;
            Exiv2::ExifParser::encode(blob, order, exif);
            // The block starts with "Exif" and two zero bytes, the form GflSaveContext::Exif
            // describes, so a stored block is 6 bytes longer than the encoded data.
            static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
            if (!blob.empty())
                Append(bitmap, GFL_METADATA_EXIF, kHeader, 6, blob.data(), blob.size());
        }
        if (!image->iptcData().empty())
        {
            const Exiv2::DataBuf iptc = Exiv2::IptcParser::encode(image->iptcData());
            if (iptc.size_ > 0)
                Append(bitmap, GFL_METADATA_IPTC, nullptr, 0, iptc.pData_, size_t(iptc.size_));
        }
        if (image->iccProfileDefined())
        {
            // The profile still belongs to image; Append copies it before image goes away.
            const Exiv2::DataBuf* icc = image->iccProfile();
            if (icc->size_ > 0)
                Append(bitmap, GFL_METADATA_ICC, nullptr, 0, icc->pData_, size_t(icc->size_));
        }
    }
    catch (...)
    {
        // exiv2 throws on files it does not know and on damaged blocks; the
        // picture then simply has no metadata.
    }
}

// Returns the first usable block of the kind, or null, also for a null bitmap. The result points
// into the bitmap's list and is not the caller's to free.
const GflMetaData* FindMetadata(const GflBitmap* bitmap, uint32_t kind)
{
    for (const GflMetaData* m = bitmap ? bitmap->MetaData : nullptr; m; m = m->Next)
        if (m->Kind == kind && m->Data && m->Size > 0)
            return m;
    return nullptr;
}
}  // namespace imagekit

bool HasExif(const GflBitmap* bitmap)
{
    return imagekit::FindMetadata(bitmap, GFL_METADATA_EXIF) != nullptr;
}

bool HasIptc(const GflBitmap* bitmap)
{
    return imagekit::FindMetadata(bitmap, GFL_METADATA_IPTC) != nullptr;
}

bool HasIccProfile(const GflBitmap* bitmap)
{
    return imagekit::FindMetadata(bitmap, GFL_METADATA_ICC) != nullptr;
}
