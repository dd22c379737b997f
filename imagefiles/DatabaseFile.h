// What the camera and lens databases share: where their files live and how a
// file is read into lines.
#pragma once

#include <QString>

#include <functional>

namespace imagefiles
{
// The folder of the database files: the application's folder followed by
// "/resources", unless a test has chosen another one.
QString DatabaseFolder();
// Tests only: the folder the global databases load from; call it before their
// first load.
void SetDatabaseFolderForTests(const QString& folder);

// Opens file as text in the local encoding and hands each line to onLine with
// its comment ('#' to the end) cut off, skipping lines that are then empty.
// Lines are not trimmed. False when the file cannot be opened.
bool ReadDatabaseLines(const QString& file, const std::function<void(const QString&)>& onLine);
}  // namespace imagefiles
