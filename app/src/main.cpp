// The program Vorlix.
#include "vorlix_app.h"

int main(int argc, char** argv) { return RunVorlix(argc, argv); }
