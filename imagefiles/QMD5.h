// Keys of the decoded-picture cache: MD5 of a file name.
#pragma once

#include <QString>

class QMD5
{
public:
    // MD5 of the text's UTF-8 bytes (up to the first zero byte) as 32
    // upper-case hexadecimal digits. UTF-8 keeps every character, so two names
    // never share a key unless they are the same text.
    static QString Hash(const QString& text);
};
