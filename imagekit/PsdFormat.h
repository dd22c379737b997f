// Photoshop documents (PSD, and PSB, the large-document variant): the merged
// picture is read, a flat file with one merged picture is written.
#pragma once

#include "imagekit/CStream.h"

#include <cstdint>
#include <vector>

class IPsd : public CStream
{
public:
    IPsd();
    ~IPsd() override = default;
    KitStatus Load(GflIoHandle* handle, GflLoadContext* context);

protected:
    int m_version = 1;
    int64_t m_maxSide = 30000;

private:
    KitStatus Refuse(KitStatus status, const char* reason);
    KitStatus ReadHeader();
    KitStatus SkipSections();
    KitStatus LoadComposite();
    KitStatus ReadBand(int64_t row);

    GflLoadContext* m_context = nullptr;
    int64_t m_fileSize = 0;
    int m_channels = 0;
    int64_t m_rows = 0;
    int64_t m_columns = 0;
    int m_depth = 0;
    int m_mode = 0;
    std::vector<uint8_t> m_palette;
    int m_compression = 0;
    int m_delivered = 0;                  // channels read: the colour ones, then one alpha
    std::vector<int64_t> m_offsets;       // per delivered channel and row
    std::vector<uint8_t> m_band;
    int64_t m_bandRows = 0;
    int64_t m_bandStart = 0;
    int64_t m_bandEnd = 0;
};

class IPsb : public IPsd
{
public:
    IPsb();
    ~IPsb() override = default;
};

class OPsd : public CStream
{
public:
    OPsd();
    ~OPsd() override = default;
    KitStatus Save(const GflIoSource* source, GflSaveContext* context);

protected:
    int m_version = 1;
};

class OPsb : public OPsd
{
public:
    OPsb();
    ~OPsb() override = default;
};
