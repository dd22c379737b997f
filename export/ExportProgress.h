// Progress of the export's steps: the export job forwards these signals to its
// own (signal to signal), tests listen to them directly.
#pragma once

#include <QObject>
#include <QString>

class ExportProgress : public QObject
{
    Q_OBJECT

public:
    void label(const QString& text) { emit setProgressLabelText(text); }
    void value(int v) { emit setProgressValue(v); }

signals:
    void setProgressValue(int value);
    void setProgressLabelText(const QString& text);
};
