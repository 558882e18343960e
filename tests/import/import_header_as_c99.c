/* dravin_import.h holds nothing C++-only. */
#include "dravin_import.h"

/* Returns the default fill, since the zeroed subgrids adds nothing. */
int dravin_import_header_compiles_as_c99(void)
{
    /* Without the struct keyword, C needs typedefs here. */
    DravinImportOptions options;
    DravinImportReport report;
    dravin_import_default_options(&options);
    report.subgrids = 0;
    return options.fill + report.subgrids;
}
