/*
 * Writes pictures and raw files into one folder under the temporary path and hands back their
 * paths, which depend only on the name, so a reused name means the same file.
 */
#include "PanoFixtures.h"

#include "ZImage/ZImage.h"

#include <QDir>
#include <QFile>

#include <exiv2/exiv2.hpp>

QString FixtureFolder()
{
    const QString folder = QDir::tempPath() + "/model-fixtures";
    QDir().mkpath(folder);
    return folder;
}

QString WritePicture(const QString& name, int cols, int rows, QColor colour, const QString& comment)
{
    const QString path = FixtureFolder() + "/" + name;
    ZImage image(cols, rows, GFL_RGB, 8, false);
    for (int y = 0; y < rows; ++y)
    {
        uint8_t* p = image.getData(0, y);
        for (int x = 0; x < cols; ++x, p += 3)
        {
            // Three bytes per pixel, red first, to match the 8-bit GFL_RGB image.
            p[0] = uint8_t(colour.red());
            p[1] = uint8_t(colour.green());
            p[2] = uint8_t(colour.blue());
        }
    }
    image.Write(path.toStdString(), "jpeg", 10);
    if (!comment.isEmpty())
    {
        // Exiv2 edits a file that exists, so the JPEG is written first and its metadata added in
        // place.
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        // One byte per character, stored as undefined data, so nothing is added in front.
        const QByteArray bytes = comment.toLatin1();
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        file->exifData().add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
        file->exifData()["Exif.Image.Make"] = "Model Tests";
        file->writeMetadata();
    }
    return path;
}

QString WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = FixtureFolder() + "/" + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}
