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

    // Reading probes each panorama's picture, so the bar moves per panorama
    // read and then per panorama placed; a cancel stops the reading too.
    const QDomElement projectElement = ProjectFile::projectElement(document);
    int count = 0;
    for (QDomElement p = projectElement.firstChildElement("Pano"); !p.isNull(); p = p.nextSiblingElement("Pano"))
        ++count;
    emit setProgressMaximum(2 * count + 1);
    const ORTProject::ReadStep step = [this](int read) {
        emit setProgressValue(read);
        return !cancelled();
    };

    QStringList messages;
    ORTProject* project = nullptr;
    try
    {
        project = new ORTProject(QFileInfo(file).absoluteDir(), projectElement, &messages, step);
    }
    catch (const ZException& failure)
    {
        return handOverEmptyProject(QString::fromUtf8(failure.what()));
    }
    catch (const ORTProject::ReadStopped&)
    {
        return handOverEmptyProject(QString());
    }
    project->moveToThread(guiThread());
    m_window->setProject(project);

    // Panoramas left out are not placed.
    if (project->panos.size() != count)
        emit setProgressMaximum(count + project->panos.size() + 1);
    emit setProgressValue(count + 1);
    const QVector<QPoint> positions = ProjectFile::boardPositions(document);
    JobBoard* board = m_window->board();
    int done = count + 1;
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
