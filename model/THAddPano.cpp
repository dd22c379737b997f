#include "model/THAddPano.h"

#include "core/ZException.h"
#include "model/ORTProject.h"

THAddPano::THAddPano(JobWindow* window, QPoint start) : THJob(window), startPoint(start) {}

void THAddPano::run()
{
    emit setProgressMaximum(files.size());
    clearCancel();
    if (files.isEmpty())
        return;
    JobBoard* board = m_window->board();
    QThread* gui = guiThread();
    int count = 0;
    for (;;)
    {
        const QString file = files.first();
        emit setProgressLabelText(file);
        ORTPano* pano = nullptr;
        try
        {
            pano = new ORTPano(file);
            // Decoded once at the screen size; the cache keeps it for the
            // smaller versions the board and editors ask for.
            const QSize size = pano->fittedSize(m_window->screenSize());
            pano->lockPicture(size);
            pano->unlockPicture(size);
            QObject* item = board->makeItem(pano);
            pano->moveToThread(gui);
            board->moveItemToThread(item, gui);
            m_window->project()->addPano(pano);
            const double z = board->zoomFactor();
            board->translateItem(item, zoomed(startPoint, z));
            handOver(item);
            const int step = int(10 * z);
            startPoint += QPoint(step, step);
        }
        catch (const ZException& error)
        {
            // Nothing of the file is kept: the panorama joins the project
            // only once its item exists.
            delete pano;
            m_window->errorText() += QString::fromUtf8(error.what()) + "\n";
        }
        files.removeFirst();
        emit setProgressValue(++count);
        if (files.isEmpty() || cancelled())
            return;
    }
}
