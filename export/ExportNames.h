// Names an export derives from the tour's output path (/tours/my.tour.swf):
// the output folder (/tours), the base name up to the first dot (my), the data
// folder name from the name up to the last dot (my.tourdata/), the tour
// document's name (my.xml) and the stem of the panorama keys (my -> my0, my1).
#pragma once

#include "export/ViewerText.h"

#include <QFileInfo>
#include <QString>

struct ExportNames
{
    QString outputFolder;
    QString baseName;
    QString dataFolderName;
    QString documentName;
    // The keys enter the viewer's actions (loadpano): the base name with the
    // action characters as "_" and what XML cannot carry dropped.
    QString keyStem;

    static ExportNames fromOutput(const QString& outputPath)
    {
        const QFileInfo file(outputPath);
        ExportNames n;
        n.outputFolder = file.absolutePath();
        n.baseName = file.baseName();
        // Every url starts with it: what XML cannot carry is dropped here, so
        // the folder written matches the urls.
        n.dataFolderName = ViewerText::clean(file.completeBaseName()) + QStringLiteral("data/");
        n.documentName = n.baseName + QStringLiteral(".xml");
        n.keyStem = ViewerText::actionKey(ViewerText::clean(n.baseName));
        return n;
    }
};
