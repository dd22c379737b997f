// Helpers for the main-window tests: a window built from a command line, a
// wait for the end of its job, and the process set-up the window needs.
#pragma once

#include "app/OrbistoTour.h"

#include <QByteArray>
#include <QList>
#include <QVector>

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

// The dock tab texts of the window's tab bars, one list per bar.
QList<QStringList> DockTabs(OrbistoTour& w);

// Entries of a combo box, in order.
QStringList ComboTexts(class QComboBox* box);

// Process set-up: application, resources, picture cache; runs the test object.
int RunMainWindowTest(int argc, char** argv, QObject* (*makeTest)());
