/*
 * Turns text into a fixed-length key by hashing its UTF-8 bytes up to any zero byte.
 */
#include "imagefiles/QMD5.h"

#include <QByteArray>
#include <QCryptographicHash>

QString QMD5::Hash(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}
