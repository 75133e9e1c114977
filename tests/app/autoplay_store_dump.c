/* Prints a player store's entries, one "key<TAB>kind<TAB>value" line each, in key order, so that a script
 * can check entries and compare whole stores without the sqlite3 program. Usage: autoplay_store_dump DB */
#include <stdio.h>

#include <sqlite3.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s STORE.sqlite3\n", argv[0]);
        return 2;
    }
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return 1;
    }
    sqlite3_stmt* rows = NULL;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs ORDER BY key", -1, &rows, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    int status = 0;
    int step;
    while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
        printf("%s\t%s\t%s\n", (const char*)sqlite3_column_text(rows, 0), (const char*)sqlite3_column_text(rows, 1),
               (const char*)sqlite3_column_text(rows, 2));
    }
    if (step != SQLITE_DONE) {
        fprintf(stderr, "%s: %s\n", argv[1], sqlite3_errmsg(db));
        status = 1;
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return status;
}
