#include "app/App.h"

int main(int argc, char** argv) {
    return korvane::RunApplication(argc, argv);
}
