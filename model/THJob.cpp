/*
 * Holds the steps that jobs share: a cancel only sets a flag for the running job to poll, finished
 * items are posted to the GUI object's thread, and points are snapped through the zoom.
 */
#include "model/THJob.h"

#include <QMetaObject>

#include <cmath>

THJob::THJob(JobWindow* window) : m_window(window) {}

void THJob::cancel()
{
    m_cancel.store(true);
}

QThread* THJob::guiThread() const
{
    return m_window->guiObject()->thread();
}

void THJob::handOver(QObject* item)
{
    JobBoard* board = m_window->board();
    QMetaObject::invokeMethod(
        m_window->guiObject(), [board, item] { board->addItem(item); }, Qt::QueuedConnection);
}

QPoint THJob::zoomed(QPoint point, double z)
{
    if (!(z > 0.0) || !std::isfinite(z))
        z = 1.0;  // a board without a usable zoom places items unzoomed
    auto n = [](double v) { return std::floor(v + 0.5); };
    // With z = 0.5, c = 5 gives 2.5, rounded up to 3, and comes back as 6.
    auto one = [&](int c) { return int(n(n(c * z) / z)); };
    return QPoint(one(point.x()), one(point.y()));
}
