/*
 * module.c -- the extension's entry: its two settings.
 */
#include "postgres.h"

#include "fmgr.h"
#include "miscadmin.h"
#include "utils/guc.h"

#include "dravin_pg.h"

/* Registers the two settings at load; the server keeps their current values in the variables
   below, which the grid cache reads at each lookup. */
PG_MODULE_MAGIC;

void _PG_init(void);

char *dravin_grid_setting = NULL;
char *dravin_grid_directory = NULL;
uint64 dravin_directory_generation = 0;

/* The default directory, under the server's share directory: it must
 * outlive _PG_init. */
static char default_directory[MAXPGPATH];

static bool check_grid_name(char **newval, void **extra, GucSource source)
{
    /* Empty passes because it means no default grid; a lookup that needs one then raises the
       error. */
    if (*newval == NULL || **newval == '\0' || dravin_grid_name_valid(*newval, strlen(*newval)))
        return true;
    GUC_check_errdetail("A grid name may not contain \"/\" or \"..\".");
    return false;
}

static void assign_grid_directory(const char *newval, void *extra)
{
    /* Cached grids are keyed by name, not directory, so the next lookup compares this count with
       its own and closes them all on a mismatch. */
    dravin_directory_generation++;
}

void _PG_init(void)
{
    char share[MAXPGPATH];

    get_share_path(my_exec_path, share);
    snprintf(default_directory, sizeof default_directory, "%s/dravin", share);

    DefineCustomStringVariable("dravin.grid",
                               "The grid the conversions use when they are given none.",
                               "A file name in dravin.grid_directory.",
                               &dravin_grid_setting, "", PGC_USERSET, 0,
                               check_grid_name, NULL, NULL);
    /* Defining the setting applies its default at once, so default_directory must be filled before
       this. */
    DefineCustomStringVariable("dravin.grid_directory",
                               "The directory grids are looked up in.",
                               "Only superusers may see or change it; no other file is opened.",
                               &dravin_grid_directory, default_directory, PGC_SUSET, GUC_SUPERUSER_ONLY,
                               NULL, assign_grid_directory, NULL);
    /* Must follow both definitions: reserving the prefix discards dravin settings not yet defined,
       including configured values. */
    MarkGUCPrefixReserved("dravin");
}
