#include "RunApplication.h"

#include <QtGlobal>

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(OrbistoTour);
    // The export's viewer files.
    Q_INIT_RESOURCE(krpano);
    return runApplication(argc, argv);
}
