// The add-pictures job: one panorama per picture file, preloaded at the
// screen size, added to the window's project and placed on the board, each
// new item a step below and to the right of the previous one. A file that
// fails is reported (appended to the window's error text) and skipped.
#pragma once

#include "model/THJob.h"

#include <QStringList>

class THAddPano : public THJob
{
    Q_OBJECT

public:
    explicit THAddPano(JobWindow* window, QPoint start = QPoint(0, 0));

    // Set before each start. The job removes each file when done with it, so
    // after a cancel the files not handled stay here.
    QStringList files;
    // Board units; advanced after each placed item.
    QPoint startPoint;

protected:
    void run() override;
};
