#include "RunApplication.h"

#include "KitHooks.h"
#include "ProcessSignals.h"
#include "QApplicationORT.h"

#include "ZImage/ZImage.h"
#include "imagekit/ImageKit.h"

int runApplication(int& argc, char** argv)
{
    setUpProcessSignals();
    // Statuses ignored: the kit and the primitives work in every case.
    (void)InitLibrary(kitMalloc, kitRealloc, kitFree, nullptr);
    EnableLzw(true);
    (void)InitPrimitiveLibrary();
    int result = 0;
    {
        QApplicationORT app(argc, argv);
        result = app.exec();
    }
    return result;
}
