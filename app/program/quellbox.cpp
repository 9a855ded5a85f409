// The quellbox program.
#include "app/qbEntry.h"

int main(int argc, char** argv) { return EntryPoint(argc, argv); }
