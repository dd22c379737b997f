// The camera database (resources/cameras.txt): crop factors by EXIF maker and
// model. Lines "maker;model;crop factor"; '#' starts a comment. Loaded once,
// on first use, under a mutex; read without one afterwards.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <mutex>

class CameraProperties : public QObject
{
    Q_OBJECT

public:
    struct CameraProperty
    {
        QString maker;
        QString model;
        float cropFactor = 1.0f;
    };

    // Reads cameras.txt of the database folder when first used.
    CameraProperties();
    // Reads the given file when first used.
    explicit CameraProperties(const QString& file);

    void Initialize();
    // The crop factor of the first entry whose maker and model are contained
    // in maker and model (without regard to case); -1 when none matches.
    float GetCropFactor(const QString& maker, const QString& model);
    // The entries in file order (after Initialize).
    const QVector<CameraProperty>& Cameras() const { return cameras; }

private:
    QString FilePath() const;

    std::once_flag loaded;  // the file is read once, by whichever thread comes first
    QVector<CameraProperty> cameras;
    QString file;  // empty: the database folder's cameras.txt
};

// The program's camera database.
extern CameraProperties cameraProperties;
