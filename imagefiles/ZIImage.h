// ZIImage: what code that only reads a picture's description needs of it.
// ImageDef implements it; qobject_cast<ZIImage*> reaches it from a QObject.
#pragma once

#include <QImage>
#include <QString>
#include <QtPlugin>

class ZIImage
{
public:
    virtual ~ZIImage() = default;

    virtual const QImage& GetThumbnail() const = 0;
    virtual QString FileName() const = 0;
    virtual QString ShortFileName() const = 0;
    virtual QString PathName() const = 0;
    virtual int nRows() const = 0;
    virtual int nCols() const = 0;
    virtual int nBands() const = 0;
    virtual int nDepth() const = 0;
    virtual bool HasExif() const = 0;
    virtual bool HasICC() const = 0;
    virtual bool IsRaw() const = 0;
    virtual bool HasBracket() const = 0;
    virtual float GetFocal() const = 0;
};

Q_DECLARE_INTERFACE(ZIImage, "Interface ZIImageDef")
