#include "RunApplication.h"

#include <QtGlobal>

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(OrbistoTour);
    return runApplication(argc, argv);
}
