// Stand-ins for the main window and its board, for the job tests. Items take
// the panorama's 600 x 300 thumbnail and a quarter-size board rectangle; the
// board records the thread of every call and can be told to throw for a
// panorama (by its file's name).
#pragma once

#include "model/JobHost.h"
#include "model/ORTProject.h"

#include <QImage>
#include <mutex>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVector>

class FakeItem : public QObject
{
    Q_OBJECT

public:
    ORTPano* pano = nullptr;
    QImage thumbnail;
    QRect boardRect;
};

class FakeBoard : public JobBoard
{
public:
    double zoom = 1.0;
    // makeItem throws ZException for panoramas whose file name is listed.
    QStringList failFor;

    struct Call
    {
        QString what;
        QThread* thread;
    };
    QVector<Call> calls;      // every call, in order
    QVector<FakeItem*> added; // items that reached addItem, in order

    double zoomFactor() const override;
    QObject* makeItem(ORTPano* pano) override;
    void moveItemToThread(QObject* item, QThread* thread) override;
    void translateItem(QObject* item, QPoint offset) override;
    void addItem(QObject* item) override;

    ~FakeBoard() override;

private:
    void note(const QString& what);
    std::mutex m_mutex;  // a lock ThreadSanitizer sees (Qt 5 is not instrumented)
};

class FakeWindow : public QObject, public JobWindow
{
    Q_OBJECT

public:
    FakeWindow();
    ~FakeWindow() override;

    ORTProject* current = nullptr;
    FakeBoard fakeBoard;
    QString errors;
    QSize screen = QSize(800, 600);
    bool jobFinished = false;
    int projectsSet = 0;

    ORTProject* project() override { return current; }
    void setProject(ORTProject* project) override;
    JobBoard* board() override { return &fakeBoard; }
    QSize screenSize() const override { return screen; }
    QString& errorText() override { return errors; }
    QObject* guiObject() override { return this; }

public slots:
    void onJobFinished() { jobFinished = true; }
};
