// A picture locked in the decoded-picture cache for the lifetime of the
// object, given back on every path out of the scope, exceptions included: a
// picture still locked when its panorama goes stops the program at the
// cache's check.
#pragma once

#include "imagefiles/ImageDef.h"

#include <QSize>

class ZImage;

class LockedPicture
{
public:
    // Throws the cache's ZException; nothing stays locked then.
    LockedPicture(ImageDef* picture, QSize size, bool keepDepth)
        : m_picture(picture), m_size(size), m_keepDepth(keepDepth),
          m_image(picture->Lock(size.width(), size.height(), keepDepth))
    {
    }
    ~LockedPicture() { m_picture->Unlock(m_size.width(), m_size.height(), m_keepDepth); }
    LockedPicture(const LockedPicture&) = delete;
    LockedPicture& operator=(const LockedPicture&) = delete;

    ZImage* image() const { return m_image; }

private:
    ImageDef* m_picture;
    QSize m_size;
    bool m_keepDepth;
    ZImage* m_image;
};
