/*
 * Changes one signal disposition, which holds for the whole process, threads included.
 */
#include "ProcessSignals.h"

#include <csignal>

void setUpProcessSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
