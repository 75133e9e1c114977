/* Compiled into every program of a build with AddressSanitizer (see the top CMakeLists.txt).
 *
 * intercept_tls_get_addr=0: ASan's record of dynamically allocated thread-local blocks guesses each
 * block's extent from glibc's old block header when the block starts 16 bytes past a page boundary.
 * Since glibc 2.25 such a block is a plain malloc chunk, so the guess reads ASan's own chunk header
 * as {size, start}; LeakSanitizer's exit check then scans from an address like 0x1028 and its tracer
 * dies ("Tracer caught signal 11"), failing a program that passed. Whether it happens depends only on
 * where the block lands (in the render tests: one that the GL driver allocates), so for a given build
 * on a given machine it fails every time or never. Without the record, leak checking still reaches those blocks
 * through glibc's own thread-vector pointer, which the static thread-local area holds.
 *
 * ASAN_OPTIONS set in the environment still override these. */
const char *__asan_default_options(void);
const char *__asan_default_options(void) { return "intercept_tls_get_addr=0"; }
