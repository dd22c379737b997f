// What a drag over the board carries: one project file to open, picture files
// to add, or nothing the board takes. Only local files count.
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

struct BoardDrop
{
    enum Kind
    {
        Nothing,
        Project,
        Pictures
    };
    Kind kind = Nothing;
    QStringList paths;   // the local paths, in order, unless Nothing
};

// Exactly one file with the suffix "ort" (any case) is a project; otherwise
// files all of suffix png, jpg, jpeg, tif or tiff (any case) are pictures;
// anything else, a remote or data URL among them, is nothing.
BoardDrop classifyDrop(const QList<QUrl>& urls);
