// The product's ormadex: says how it was started, one argument a line.
#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("product ormadex %s\n", argv[0]);
    for (int i = 1; i < argc; ++i)
        std::printf("[%s]\n", argv[i]);
    return 7;
}
