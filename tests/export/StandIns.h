// The viewer stand-ins compiled into the export library, read back for tests,
// and the zlib routines the SWF container is given at start-up.
#pragma once

#include "export/SwfMovie.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <cstdint>
#include <vector>

// Registers the resources of the static export library once.
inline void RegisterStandIns()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(krpano);
        return true;
    }();
    (void)registered;
}

// The bytes of ":/KRPano/<name>", empty when it cannot be opened.
inline std::vector<uint8_t> StandIn(const QString& name)
{
    RegisterStandIns();
    QFile file(":/KRPano/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void InstallZlib()
{
    swfSetCompressors(compress2, uncompress);
}
