// libtiff prints its errors and warnings on stderr unless told otherwise.
#pragma once

namespace imagekit
{
// Silences libtiff's process-wide handlers; safe to call more than once.
void InstallQuietTiffHandlers();
}  // namespace imagekit
