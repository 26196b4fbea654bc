// main.cpp — program entry, start-up and shutdown.
#include <cstdio>

#include "main.h"

int mousebuttons;

int main()
{
    // The screens are not in yet.
    std::puts("Pimbly");
    return 0;
}
