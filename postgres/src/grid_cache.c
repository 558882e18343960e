/*
 * grid_cache.c -- grids opened once per backend and kept: a name is looked
 * up in dravin.grid_directory; its file is checked once a statement and
 * reopened when it changed (the rule of src/grid_file/grid_file.h).
 */
#include "postgres.h"

#include <sys/stat.h>

#include "access/xact.h"
#include "miscadmin.h"

#include "dravin_pg.h"
#include "grid_file.h"

typedef struct CachedGrid {
    struct CachedGrid *next;
    char *name;                 /* NUL-terminated, malloc'd */
    size_t length;
    DravinGrid *grid;
    DravinFileIdentity identity;
    TimestampTz checked;        /* start of the statement that last checked it */
} CachedGrid;

static CachedGrid *cache = NULL;
static CachedGrid *last_used = NULL;
static uint64 cache_generation = 0;

bool dravin_grid_name_valid(const char *name, size_t length)
{
    if (length == 0 || memchr(name, '\0', length) != NULL || memchr(name, '/', length) != NULL)
        return false;
    for (size_t i = 0; i + 1 < length; i++)
        if (name[i] == '.' && name[i + 1] == '.')
            return false;
    return true;
}

static void drop_entry(CachedGrid *entry)
{
    CachedGrid **p = &cache;

    while (*p != entry)
        p = &(*p)->next;
    *p = entry->next;
    if (last_used == entry)
        last_used = NULL;
    dravin_grid_close(entry->grid);
    free(entry->name);
    free(entry);
}

static void drop_all(void)
{
    while (cache != NULL)
        drop_entry(cache);
}

static void grid_path(char *path, const char *name)
{
    if (dravin_grid_directory == NULL || dravin_grid_directory[0] == '\0')
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("dravin.grid_directory is empty")));
    if (snprintf(path, MAXPGPATH, "%s/%s", dravin_grid_directory, name) >= MAXPGPATH)
        ereport(ERROR, (errcode(ERRCODE_NAME_TOO_LONG),
                        errmsg("the path of grid \"%s\" is too long", name)));
}

/* The detail of an error about the file at path.  The server's own paths
 * are for superusers: others see the grid's name, in the message, and the
 * path goes to the server's log only. */
static int file_detail(bool to_client, const char *path)
{
    if (to_client)
        return errdetail("The file is \"%s\".", path);
    return errdetail_log("The file is \"%s\".", path);
}

/* Open the file, and know which version of it was read: a file replaced
 * while it was read is read again. */
static DravinGrid *open_grid(const char *name, const char *path, DravinFileIdentity *id)
{
    const bool show_path = superuser();
    int failure = DRAVIN_LOAD_OK;
    DravinGrid *grid = dravin_grid_file_open(path, id, &failure);

    if (grid == NULL && failure == DRAVIN_GRID_FILE_KEPT_CHANGING)
        ereport(ERROR, (errcode(ERRCODE_OBJECT_NOT_IN_PREREQUISITE_STATE),
                        errmsg("could not load grid \"%s\": the file kept changing while it was read", name),
                        file_detail(show_path, path)));
    if (grid == NULL)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("could not load grid \"%s\": %s", name, dravin_failure_text(failure)),
                        file_detail(show_path, path)));
    return grid;
}

/* An entry for the grid at path, not yet in the cache. */
static CachedGrid *new_entry(const char *name, size_t length, const char *path)
{
    CachedGrid *entry = malloc(sizeof *entry);

    if (entry == NULL || (entry->name = strdup(name)) == NULL) {
        free(entry);
        ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
    }
    entry->length = length;
    PG_TRY();
    {
        entry->grid = open_grid(name, path, &entry->identity);
    }
    PG_CATCH();
    {
        free(entry->name);
        free(entry);
        PG_RE_THROW();
    }
    PG_END_TRY();
    return entry;
}

const DravinGrid *dravin_grid_for(const char *name, size_t length, bool is_null)
{
    TimestampTz statement = GetCurrentStatementStartTimestamp();
    CachedGrid *entry;
    char path[MAXPGPATH];
    DravinFileIdentity now;
    char *copy;

    if (is_null) {
        name = dravin_grid_setting != NULL ? dravin_grid_setting : "";
        length = strlen(name);
        if (length == 0)
            ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                            errmsg("no grid given and dravin.grid is not set")));
    }
    if (cache_generation != dravin_directory_generation) {
        drop_all();
        cache_generation = dravin_directory_generation;
    }

    entry = last_used;
    if (entry == NULL || entry->length != length || memcmp(entry->name, name, length) != 0)
        for (entry = cache; entry != NULL; entry = entry->next)
            if (entry->length == length && memcmp(entry->name, name, length) == 0)
                break;
    if (entry != NULL && entry->checked == statement) {
        last_used = entry;
        return entry->grid;
    }

    if (!dravin_grid_name_valid(name, length))
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("invalid grid name \"%s\"", pnstrdup(name, length)),
                        errdetail("A grid name may not contain \"/\" or \"..\".")));
    copy = pnstrdup(name, length);
    grid_path(path, copy);

    if (entry != NULL) {
        if (dravin_file_identify(path, &now) && dravin_file_same(&now, &entry->identity)) {
            entry->checked = statement;
            last_used = entry;
            pfree(copy);
            return entry->grid;
        }
        drop_entry(entry);
    }

    entry = new_entry(copy, length, path);
    entry->checked = statement;
    entry->next = cache;
    cache = entry;
    last_used = entry;
    pfree(copy);
    return entry->grid;
}
