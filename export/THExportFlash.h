// The export job: turns the project into a tour beside the SWF file the user
// chose (or inside it): the tour document, each panorama's pictures and
// document, the copying or embedding of the data, the tour SWF and the HTML
// page from a template in Templates/html beside the program.
//
// Runs on its own thread (QThread::start) or, in tests, by calling run(). The
// panoramas' views are saved first and restored in every ending. The output
// folder, and the data folder when files are copied, are made and proved
// writable before any picture work. A failure sets the window's error text to
// the message (with the system's reason on a second line when a file or
// folder could not be written) and ends the run; a cancel ends it at the next
// check point without a message. Pictures are made in a
// private temporary folder that is removed in every ending; the tour SWF and
// the page are written to a temporary file and renamed over the old ones only
// when complete.
#pragma once

#include "model/THJob.h"

#include <QString>

class ORTProject;

class THExportFlash : public THJob
{
    Q_OBJECT

public:
    // The window receives the error text of a failed run.
    explicit THExportFlash(JobWindow* window);
    ~THExportFlash() override;

    void run() override;

    QString outputPath;
    ORTProject* project = nullptr;
    // Where the last run's failure was raised (ZException::where); empty after
    // a run that finished or was cancelled.
    QString errorWhere;

private:
    friend class ExportRun;
};
