// grid_cache.cpp -- entries are counted references: the cache holds one
// while an entry is current, and each statement that found it holds one
// (SQLite's auxiliary data of the path argument), so a grid replaced in the
// cache stays open until the statements using it are done.
#include "grid_cache.h"

#include <cstdlib>
#include <cstring>

#include "grid_file.h"

namespace dravin::sqlite {

namespace {

struct Entry {
    Entry *next;
    int refs;
    char *path;
    DravinGrid *grid;
    DravinFileIdentity identity;
};

void entry_unref(void *p)
{
    auto *entry = static_cast<Entry *>(p);
    if (--entry->refs > 0)
        return;
    dravin_grid_close(entry->grid);
    std::free(entry->path);
    std::free(entry);
}

}  // namespace

struct GridCache {
    int refs;
    Entry *entries;
};

GridCache *grid_cache_new()
{
    auto *cache = static_cast<GridCache *>(std::malloc(sizeof(GridCache)));
    if (cache != nullptr) {
        cache->refs = 1;
        cache->entries = nullptr;
    }
    return cache;
}

void grid_cache_ref(GridCache *cache)
{
    cache->refs++;
}

void grid_cache_unref(void *p)
{
    auto *cache = static_cast<GridCache *>(p);
    if (--cache->refs > 0)
        return;
    while (Entry *entry = cache->entries) {
        cache->entries = entry->next;
        entry_unref(entry);
    }
    std::free(cache);
}

namespace {

void load_error(sqlite3_context *ctx, const char *path, int failure)
{
    const char *why = failure == DRAVIN_GRID_FILE_KEPT_CHANGING ? "the file kept changing while it was read"
                                                                : dravin_failure_text(failure);
    char *message = sqlite3_mprintf("could not load grid \"%s\": %s", path, why);
    if (message == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_result_error(ctx, message, -1);
    sqlite3_free(message);
}

// The current entry for path, reopened if its file changed; null after an
// error is set.
Entry *current_entry(sqlite3_context *ctx, GridCache *cache, const char *path)
{
    Entry **link = &cache->entries;
    while (*link != nullptr && std::strcmp((*link)->path, path) != 0)
        link = &(*link)->next;
    if (Entry *entry = *link) {
        DravinFileIdentity now;
        if (dravin_file_identify(path, &now) && dravin_file_same(&now, &entry->identity))
            return entry;
        *link = entry->next;
        entry_unref(entry);
    }

    auto *entry = static_cast<Entry *>(std::malloc(sizeof(Entry)));
    const std::size_t length = std::strlen(path) + 1;
    char *copy = static_cast<char *>(std::malloc(length));
    if (entry == nullptr || copy == nullptr) {
        std::free(entry);
        std::free(copy);
        sqlite3_result_error_nomem(ctx);
        return nullptr;
    }
    std::memcpy(copy, path, length);
    int failure = DRAVIN_LOAD_OK;
    entry->grid = dravin_grid_file_open(path, &entry->identity, &failure);
    if (entry->grid == nullptr) {
        std::free(entry);
        std::free(copy);
        load_error(ctx, path, failure);
        return nullptr;
    }
    entry->path = copy;
    entry->refs = 1;
    entry->next = cache->entries;
    cache->entries = entry;
    return entry;
}

}  // namespace

const DravinGrid *grid_argument(sqlite3_context *ctx, GridCache *cache, sqlite3_value *path_value, int arg)
{
    if (void *held = sqlite3_get_auxdata(ctx, arg))
        return static_cast<Entry *>(held)->grid;
    const auto *path = reinterpret_cast<const char *>(sqlite3_value_text(path_value));
    if (path == nullptr) {
        if (sqlite3_value_type(path_value) == SQLITE_NULL)
            sqlite3_result_error(ctx, "no grid given: the grid argument is NULL", -1);
        else
            sqlite3_result_error_nomem(ctx);
        return nullptr;
    }
    if (path[0] == '\0') {
        sqlite3_result_error(ctx, "no grid given: the grid argument is empty", -1);
        return nullptr;
    }
    Entry *entry = current_entry(ctx, cache, path);
    if (entry == nullptr)
        return nullptr;
    // The cache's own reference keeps the grid open for this call whatever
    // SQLite does with the statement's.
    entry->refs++;
    sqlite3_set_auxdata(ctx, arg, entry, entry_unref);
    return entry->grid;
}

}  // namespace dravin::sqlite
