// The main of the board's QtTest programs: the application (AppClass), the
// model's queued-signal types and the decoded-picture cache the panoramas
// need; the test object goes before the cache.
#pragma once

#include "imagefiles/ImageDefCache2.h"
#include "model/ORTProject.h"

#include <QtTest>

#define BOARD_TEST_MAIN(AppClass, TestClass)                                                           \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                  \
        AppClass app(argc, argv);                                                                      \
        registerModelMetaTypes();                                                                      \
        ImageDefCache2 cache;                                                                          \
        int result;                                                                                    \
        {                                                                                              \
            TestClass test;                                                                            \
            result = QTest::qExec(&test, argc, argv);                                                  \
        }                                                                                              \
        return result;                                                                                 \
    }
