// main.cpp - the program Pellimor.
#include <cstdio>

int main() {
    std::puts("Pellimor");
    return 0;
}
