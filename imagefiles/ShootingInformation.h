// What a picture's EXIF data says about how it was taken.
#pragma once

#include <QString>

#include <cstdint>

struct ShootingInformation
{
    QString maker;               // EXIF Make
    QString model;               // EXIF Model
    double cropFactor = 0;       // 35 mm film diagonal / sensor diagonal; 0 unknown
    double focal35mm = 0;        // focal length, 35 mm equivalent, millimetres
    double exposureTime = 0;     // seconds
    double fNumber = 0;
    int32_t iso = 0;
    int32_t orientation = 0;     // EXIF orientation code
    double exposureBias = 0;     // EV steps
    double ev = 0;               // ln(fNumber^2 / exposureTime)
    int64_t date = 0;            // time value of the EXIF date read as local time
    int32_t exifWidth = 0;       // PixelXDimension
    int32_t exifHeight = 0;      // PixelYDimension
    QString lensIdentifier;      // maker note's lens identifier
    double fov[3] = {0, 0, 0};   // horizontal, vertical field of view, vertical offset (degrees)
};
