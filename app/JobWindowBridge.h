// The window's side of the jobs' interface. Three of JobWindow's functions
// share their names with the main window's members (project, screenSize,
// errorText), so this base answers them through hooks of other names that the
// window implements.
#pragma once

#include "model/JobHost.h"

class JobWindowBridge : public JobWindow
{
public:
    ORTProject* project() final { return jobProject(); }
    QSize screenSize() const final { return jobScreenSize(); }
    QString& errorText() final { return jobErrorText(); }

protected:
    virtual ORTProject* jobProject() = 0;
    virtual QSize jobScreenSize() const = 0;
    virtual QString& jobErrorText() = 0;
};
