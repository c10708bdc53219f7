// The bare floor: a launcher that knows its target's path in advance and
// only hands the process over. No launcher can cost less than this.
#include <unistd.h>

int main(int, char** argv)
{
    // The path is fixed when the benchmark is built; the arguments go to
    // the kernel as they came, uncopied.
    execve(RMDX_BENCH_TARGET, argv, environ);
    return 127;
}
