// Writes of whole files that keep the system's reason for a failure. Qt's
// buffered write answers "Unknown error" when the disk takes only part of a
// buffer, and QSaveFile::commit renames over the old file after a flush or a
// sync that failed; the bytes go to write(2) instead, and errno is kept.
#pragma once

#include <QString>

class QFileDevice;

// Writes the bytes through the descriptor of a file opened for writing
// (QIODevice::Unbuffered, nothing written through Qt); false with the
// system's reason.
bool WriteAll(QFileDevice& file, const char* data, qint64 size, QString* reason);

// Writes the bytes to a temporary file beside path, synced, then renamed over
// path (QSaveFile): either the whole new file is there or the old one is
// kept. False with the reason.
bool SaveWhole(const QString& path, const char* data, qint64 size, QString* reason);
