// Helpers for the main-window tests: a window built from a command line, a
// wait for the end of its job, and the process set-up the window needs.
#pragma once

#include "app/OrbistoTour.h"

#include <QByteArray>
#include <QList>
#include <QSemaphore>
#include <QVector>

#include <atomic>
#include <memory>

// Keeps the argument bytes alive for the window's lifetime.
struct CommandLine
{
    explicit CommandLine(const QList<QByteArray>& args);
    QList<QByteArray> bytes;
    QVector<char*> pointers;
    int argc = 0;
};

struct TestWindow
{
    explicit TestWindow(const QList<QByteArray>& args = {});
    OrbistoTour* operator->() { return window.get(); }
    OrbistoTour& operator*() { return *window; }
    CommandLine line;
    std::unique_ptr<OrbistoTour> window;
};

// True once no job runs, the window is enabled again and the progress
// dialog is hidden (the finishing slot has run).
bool WaitIdle(OrbistoTour& w, int timeout = 30000);

// Holds a job on its thread at its first progress maximum until the gate is
// released; reached tells that it got there.
struct JobLatch
{
    QSemaphore gate;
    std::atomic<bool> reached{false};
    void hold(THJob& job);
};

// Runs the work already posted: layouts, zero timers (the dock split's and the
// separator's) and the repaints they ask for.
void RunPosted();

// Waits until the window is shown and laid out: under a window manager
// (run-test.sh --wm) a maximised window first fills the screen's free area;
// then RunPosted.
bool Settle(OrbistoTour& w);

// The dock tab texts of the window's tab bars, one list per bar.
QList<QStringList> DockTabs(OrbistoTour& w);

// Entries of a combo box, in order.
QStringList ComboTexts(class QComboBox* box);

// Process set-up: application, resources, picture cache; runs the test object.
int RunMainWindowTest(int argc, char** argv, QObject* (*makeTest)());
