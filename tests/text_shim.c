/* Writes down every text the program puts on a widget, so that a test of
 * the real binary in the buffer engine, where nothing reaches a screen,
 * can read what it shows. Loaded with LD_PRELOAD; each call of
 * elm_object_part_text_set (elm_object_text_set is a macro over it) adds
 * one line "<part>\t<text>" to the file named by ORVANE_TEXT_LOG ("-" for a
 * null part; line breaks in the text written as "\n"), then goes on to the
 * real function. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <Elementary.h>

typedef void (*text_set_fn)(Evas_Object *, const char *, const char *);

static void note(const char *part, const char *text)
{
    const char *path = getenv("ORVANE_TEXT_LOG");
    if (!path || !*path) return;
    FILE *f = fopen(path, "a");
    if (!f) return;
    fprintf(f, "%s\t", part ? part : "-");
    for (const char *c = text ? text : ""; *c; c++) {
        if (*c == '\n') fputs("\\n", f);
        else fputc(*c, f);
    }
    fputc('\n', f);
    fclose(f);
}

void elm_object_part_text_set(Evas_Object *obj, const char *part, const char *text)
{
    static text_set_fn real;
    if (!real) real = (text_set_fn)dlsym(RTLD_NEXT, "elm_object_part_text_set");
    note(part, text);
    if (real) real(obj, part, text);
}
