#pragma once

// The body of main: sets up the process's signals, prepares the image-format
// kit and the primitives, runs the application object's event loop and
// returns its result once the object is gone. The caller loads the resources
// first (Q_INIT_RESOURCE(OrbistoTour) and Q_INIT_RESOURCE(krpano)).
int runApplication(int& argc, char** argv);
