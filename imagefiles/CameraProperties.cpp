/*
 * Answers crop factor queries from a list that the first query loads. GetCropFactor goes through
 * Initialize, whose once flag makes concurrent callers wait for the load; afterwards the list no
 * longer changes and needs no lock.
 */
#include "imagefiles/CameraProperties.h"

#include "imagefiles/DatabaseFile.h"

#include <QDebug>

CameraProperties cameraProperties;

CameraProperties::CameraProperties() = default;

CameraProperties::CameraProperties(const QString& file) : file(file) {}

QString CameraProperties::FilePath() const
{
    return file.isEmpty() ? imagefiles::DatabaseFolder() + QStringLiteral("/cameras.txt") : file;
}

void CameraProperties::Initialize()
{
    // A file that could not be opened counts as loaded: it is not tried again.
    std::call_once(loaded, [this] {
        const QString path = FilePath();
        const bool opened = imagefiles::ReadDatabaseLines(path, [this](const QString& line) {
            const QStringList fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive);
            // Lines without exactly two semicolons are dropped silently; a bad number is logged.
            if (fields.size() != 3)
                return;
            bool ok = false;
            const float crop = fields[2].toFloat(&ok);
            if (!ok)
            {
                qDebug("Wrong entry \"%s\"", qUtf8Printable(line));
                return;
            }
            cameras.append(CameraProperty{fields[0], fields[1], crop});
        });
        if (!opened)
            qDebug("CameraProperties::Initialize: %s",
                   qUtf8Printable(QStringLiteral("Can't open %1").arg(path)));
        qDebug("%d cameras in database", cameras.size());
    });
}

float CameraProperties::GetCropFactor(const QString& maker, const QString& model)
{
    Initialize();
    // The first match wins, so a longer model name has to precede one it contains: an entry "EOS
    // 5" also matches "EOS 50D". An empty field matches everything.
    for (const CameraProperty& c : cameras)
        if (maker.indexOf(c.maker, 0, Qt::CaseInsensitive) != -1 &&
            model.indexOf(c.model, 0, Qt::CaseInsensitive) != -1)
            return c.cropFactor;
    return -1.0f;
}
