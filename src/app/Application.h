#pragma once

// Process set-up shared by the program: platform switches that must be made
// before the QApplication exists, the application's names, then the event loop.
namespace Application {
int run(int argc, char **argv);
void prepareEnvironment();
}
