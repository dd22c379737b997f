#include "model/THOpenProject.h"

#include "core/ZException.h"
#include "model/ORTProject.h"
#include "model/ProjectFile.h"

#include <QDir>
#include <QFileInfo>

THOpenProject::THOpenProject(JobWindow* window) : THJob(window) {}

void THOpenProject::handOverEmptyProject(const QString& message)
{
    ORTProject* empty = new ORTProject;
    empty->moveToThread(guiThread());
    m_window->setProject(empty);
    m_window->errorText() = message;
}

void THOpenProject::run()
{
    clearCancel();
    emit setProgressLabelText(file);

    QDomDocument document;
    QString error;
    if (!ProjectFile::readDocument(file, &document, &error))
        return handOverEmptyProject(error);

    QStringList messages;
    ORTProject* project = nullptr;
    try
    {
        project = new ORTProject(QFileInfo(file).absoluteDir(), ProjectFile::projectElement(document), &messages);
    }
    catch (const ZException& failure)
    {
        return handOverEmptyProject(QString::fromUtf8(failure.what()));
    }
    project->moveToThread(guiThread());
    m_window->setProject(project);

    emit setProgressMaximum(project->panos.size() + 1);
    emit setProgressValue(1);
    const QVector<QPoint> positions = ProjectFile::boardPositions(document);
    JobBoard* board = m_window->board();
    int done = 1;
    bool cutShort = false;
    for (int i = 0; i < project->panos.size();)
    {
        if (cancelled())
        {
            // Those not placed go; links to them go with them.
            cutShort = true;
            while (project->panos.size() > i)
                project->deletePano(project->panos[i]);
            break;
        }
        ORTPano* pano = project->panos[i];
        emit setProgressLabelText(pano->name());
        QObject* item = nullptr;
        try
        {
            const QSize size = pano->fittedSize(m_window->screenSize());
            pano->lockPicture(size);
            pano->unlockPicture(size);
            item = board->makeItem(pano);
        }
        catch (const ZException& failure)
        {
            messages.append(QString::fromUtf8(failure.what()));
            project->deletePano(pano);
            emit setProgressValue(++done);
            continue;
        }
        board->moveItemToThread(item, guiThread());
        // The file's own numbering: panoramas left out keep their points.
        const QPoint saved = pano->index >= 0 && pano->index < positions.size() ? positions[pano->index] : QPoint();
        board->translateItem(item, zoomed(saved, board->zoomFactor()));
        handOver(item);
        emit setProgressValue(++done);
        ++i;
    }

    // A project with panoramas left out keeps no path: a Save must not
    // write it over the file that still holds them.
    if (messages.isEmpty() && !cutShort)
        project->setFileName(file);
    m_window->errorText() = messages.join("\n");
}
