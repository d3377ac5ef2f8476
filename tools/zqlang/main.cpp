// zqlang: the developer harness of the language (see README, developer tools).
#include <iostream>

#include "tools/zqlang/ZqLangHarness.h"

int main(int argc, char** argv)
{
    return zqlang::Main(argc, argv, std::cout, std::cerr);
}
