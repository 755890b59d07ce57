// Tarnu: divides a text file into pieces at the lines that begin with a marker.

#include "app/Startup.h"

int main(int argc, char** argv) {
    return RunTarnu(argc, argv);
}
