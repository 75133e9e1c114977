#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    CLI::App app{"Paint Dudes"};
    CLI11_PARSE(app, argc, argv);
    std::puts("Paint Dudes");
    return 0;
}
