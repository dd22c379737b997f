// What the window's jobs share: a QThread with the three progress signals, a
// cancel flag set from the GUI thread and read by the job between steps, and
// the hand-over of board items to the GUI thread.
#pragma once

#include "model/JobHost.h"

#include <QPoint>
#include <QString>
#include <QThread>

#include <atomic>

class THJob : public QThread
{
    Q_OBJECT

public:
    explicit THJob(JobWindow* window);

public slots:
    void cancel();

signals:
    void setProgressMaximum(int maximum);
    void setProgressValue(int value);
    void setProgressLabelText(QString text);

protected:
    bool cancelled() const { return m_cancel.load(); }
    const std::atomic<bool>& cancelFlag() const { return m_cancel; }
    void clearCancel() { m_cancel.store(false); }
    // The GUI thread, where everything the job makes is moved.
    QThread* guiThread() const;
    // Posts the item to the board on the GUI thread. Posted events keep their
    // order and arrive before the window's queued end-of-job slot.
    void handOver(QObject* item);
    // A board point passed through zoom z: each coordinate c becomes
    // N(N(c z) / z), N rounding to the nearest integer, halves up.
    static QPoint zoomed(QPoint point, double z);

    JobWindow* m_window;

private:
    std::atomic<bool> m_cancel{false};
};
