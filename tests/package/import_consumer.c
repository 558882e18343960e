/*
 * A program built against an installed Dravin's import library through
 * pkg-config: the defaults are the documented ones, and bytes no reader
 * knows are refused with their code, a message and no grid.
 */
#include <dravin_import.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    DravinImportOptions options;
    unsigned char source[64];
    void *grid = &options;
    size_t size = 1;
    char message[200];
    int failures = 0, status;

    dravin_import_default_options(&options);
    if (options.fill != DRAVIN_IMPORT_FILL_TAPER || options.margin_cells != -1 || options.max_error_metres != 0.001) {
        fprintf(stderr, "FAILED: defaults fill %d, margin %d, max error %g\n", options.fill, options.margin_cells,
                options.max_error_metres);
        ++failures;
    }
    memset(source, 0, sizeof source);
    status = dravin_import_memory(source, sizeof source, NULL, &grid, &size, NULL, message, sizeof message);
    if (status != DRAVIN_IMPORT_UNKNOWN_FORMAT || grid != NULL || size != 0 || message[0] == '\0') {
        fprintf(stderr, "FAILED: zero bytes gave %d (%s), grid %p, %lu bytes\n", status, message, grid,
                (unsigned long)size);
        ++failures;
    }
    if (failures != 0)
        return 1;
    printf("dravin import consumer: all checks passed\n");
    return 0;
}
