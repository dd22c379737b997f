// The open-project job: reads the project file, hands the new project to the
// window and places one board item per panorama at its saved position.
// Whatever happens, the window ends with a project living in its thread; a
// file that can't be read gives an empty project without a path and the
// reader's message. Panoramas left out (picture or nadir gone, item failed)
// are listed in the error text, and the project then keeps no file path, so
// that a Save asks for a name instead of overwriting the file that still
// holds them; the same after a cancel that left panoramas out. A cancel
// while the file's panoramas are still being read gives an empty project
// without a path. Progress: one step per panorama read, one after the
// reading, one per panorama placed.
#pragma once

#include "model/THJob.h"

class THOpenProject : public THJob
{
    Q_OBJECT

public:
    explicit THOpenProject(JobWindow* window);

    // Set before each start.
    QString file;

protected:
    void run() override;

private:
    void handOverEmptyProject(const QString& message);
};
