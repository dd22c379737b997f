// The project file: read and checked as the open job does, the project built
// from it (its panoramas name the pictures of ProjectPictures.h, put beside
// it), and what was read written out again.
#include "FuzzSupport.h"
#include "ProjectPictures.h"

#include "imagefiles/ImageDefCache2.h"
#include "model/ORTProject.h"
#include "model/ProjectFile.h"

#include <QDir>
#include <QDomDocument>
#include <QStringList>

// The pictures go into the scratch folder once, before the first input. Each input is then put in
// a file, parsed, built into a project resolved against that folder, and serialized again. Unsound
// reports a broken promise, while a refused document is an ordinary result that ends the run
// early.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartQt();
    static ImageDefCache2* cache = new ImageDefCache2;
    (void)cache;
    if (!fuzz::WriteProjectPictures(fuzz::ScratchFolder()))
        fuzz::Unsound("the project pictures cannot be written");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromStdString(fuzz::WriteInput("case.ort", data, size));
    QDomDocument document;
    QString error;
    if (!ProjectFile::readDocument(path, &document, &error))
    {
        // Whatever the reason for the refusal, its message has to name the file.
        if (!error.contains(path))
            fuzz::Unsound("a refused project file without its path in the message");
        return 0;
    }
    const QDir folder(QString::fromStdString(fuzz::ScratchFolder()));
    const QVector<QPoint> positions = ProjectFile::boardPositions(document);
    QStringList skipped;
    ORTProject project(folder, ProjectFile::projectElement(document), &skipped);
    // A project with no panoramas passes whatever First holds.
    if (!project.panos.isEmpty() && !project.panos.contains(project.First))
        fuzz::Unsound("the first panorama is not one of the project's");
    for (const ORTPano* pano : project.panos)
        for (const ORTSpot* spot : pano->spots)
            if (spot->linkPano && !project.panos.contains(spot->linkPano))
                fuzz::Unsound("a hotspot links a panorama outside the project");
    const QByteArray again = ProjectFile::buildDocument(project, folder, positions);
    // Parsing again shows that the output is well-formed XML; its content is not compared with the
    // input.
    if (QDomDocument().setContent(again) == false)
        fuzz::Unsound("what was read cannot be written readably");
    return 0;
}
