#include "screens/files/file_browser.h"

#include <dirent.h>
#include <libintl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Ecore_File.h>
#include <sys/stat.h>

#include "core/dbus_util.h"
#include "core/log.h"
#include "screens/files/facts_footer.h"
#include "screens/files/file_sort.h"
#include "screens/menu_list.h"
#include "screens/message_page.h"
#include "printer/print_data.h"
#include "storage/disk.h"
#include "storage/internal_storage.h"
#include "storage/mounts.h"
#include "core/markup.h"
#include "ui/knob_handlers.h"
#include "ui/layouts.h"
#include "ui/pooled_list.h"
#include "ui/ui_stack.h"

namespace orvane {

// The listing context and page record of one file page. It lives as long as
// the page's list widget: the list asks it for its rows, and the sort reads it.
struct _filelist_data {
    screen_context *orvane;
    dir_entry_def *dir;
    Evas_Object *list;
    // What the page owns.
    std::string path;
    std::string medium;   // mount point of the medium the files are on; "" internal
    // The medium's (or the internal storage's) folder with every link
    // resolved: nothing outside it is listed or sent.
    std::string root;
    dir_entry_def dir_record{};
    // The rows, in one block, and the texts they point at, in another: the
    // names and labels of every listed entry, each ended by a NUL (the
    // folder is path, once). A label that needs no escaping is the name.
    std::vector<_filelist_entry_data> rows;
    std::vector<char> text;
    bool rows_done = false;   // the rows point into text; no more are added
    _filelist_entry_data return_row{};
    // The last row: switches the order of the page (and of the pages
    // opened after it).
    file_order order = FILE_ORDER_NAME;
    std::string sort_label;
    _filelist_entry_data sort_row{};
    Ecore_Job *resort = nullptr;   // the switch, after the row's own callback
    Evas_Object *footer = nullptr;
    const char *notice = nullptr;   // why the folder could not be listed, shown in the footer
    Evas_Object *page = nullptr;
    Evas_Object *navi = nullptr;          // watched until the push has ended
};

namespace {

// Every file page alive, for closing the pages of a medium that goes.
// A file page's record hangs on its page and on its list under this key.
constexpr const char *FILELIST_KEY = "file_list";

unsigned long stat_count = 0;

char return_label[] = "Return";

// Whether a plain file is shown: its extension is a beginning of "gcode".
bool gcode_name(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot || dot == name || dot[1] == '\0') return false;
    size_t len = strlen(dot + 1);
    return strncmp(dot + 1, "gcode", len) == 0;
}

// Adds the row for one entry whose kind is already known. Its texts go into
// the page's text block; the row holds their offsets until the listing is
// done (the block moves while it grows) and rows_finish makes them pointers.
void entry_add(_filelist_data *ctx, const char *name, bool is_dir, int64_t mtime_ns)
{
    if (ctx->rows_done || (!is_dir && !gcode_name(name))) return;
    std::vector<char> &text = ctx->text;
    size_t name_len = strlen(name);
    size_t name_at = text.size();
    text.insert(text.end(), name, name + name_len + 1);
    size_t label_at = name_at;
    std::string label = markup_escape_name(name);
    if (label.size() != name_len || memcmp(label.data(), name, name_len) != 0) {
        label_at = text.size();
        text.insert(text.end(), label.c_str(), label.c_str() + label.size() + 1);
    }
    _filelist_entry_data &row = ctx->rows.emplace_back();
    row.filelist = ctx;
    row.name_at = name_at;
    row.is_dir = is_dir;
    row.label_at = label_at;
    row.mtime_ns = mtime_ns;
}

// The listing is done: the rows' offsets become pointers into the block.
void rows_finish(_filelist_data *ctx)
{
    if (ctx->rows_done) return;
    ctx->rows_done = true;
    ctx->text.shrink_to_fit();
    ctx->rows.shrink_to_fit();
    char *base = ctx->text.data();
    for (_filelist_entry_data &row : ctx->rows) {
        size_t name_at = row.name_at, label_at = row.label_at;
        row.name = base + name_at;
        row.label = base + label_at;
    }
}

bool hidden(const char *name)
{
    return name[0] == '.';
}

// What an entry whose directory entry gives no kind (a link, or a file
// system that does not say) leads to, after following links: a directory,
// a regular file, or nothing to list (a dangling link, a loop of links, a
// pipe, socket or device behind a link).
enum class entry_kind { SKIP, DIR, FILE };

entry_kind kind_by_stat(const char *path, int64_t *mtime_ns = nullptr)
{
    stat_count++;
    struct stat st;
    if (stat(path, &st) != 0) {
        DBG("Not listing %s: %s", utf8_sanitize(path).c_str(), strerror(errno));
        return entry_kind::SKIP;
    }
    if (mtime_ns) *mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISDIR(st.st_mode)) return entry_kind::DIR;
    if (S_ISREG(st.st_mode)) return entry_kind::FILE;
    return entry_kind::SKIP;
}

// The real path of path, links resolved; "" when it cannot be resolved.
std::string real_path(const char *path)
{
    char *real = realpath(path, nullptr);
    std::string out = real ? real : "";
    free(real);
    return out;
}

// Whether real (a resolved path) is root or lies inside it.
bool inside(const std::string &root, const std::string &real)
{
    if (root.empty() || real.empty()) return false;
    if (root == "/") return real[0] == '/';
    return real.compare(0, root.size(), root) == 0 && (real.size() == root.size() || real[root.size()] == '/');
}

// A link (or an entry of unknown kind, which may be one) is listed only
// when it leads to somewhere inside the page's root: a stick holding
// "escape -> /" must not open the board's own folders.
bool stays_inside(const _filelist_data *ctx, const char *path)
{
    if (inside(ctx->root, real_path(path))) return true;
    DBG("Not listing %s: it leads out of %s", utf8_sanitize(path).c_str(), utf8_sanitize(ctx->root).c_str());
    return false;
}

// Why a folder could not be listed, for its page and the log. The listing
// refuses a folder whose path leaves no room for an entry's name within the
// path-length limit, even one that opens.
void listing_failed(_filelist_data *ctx)
{
    int err = 0;
    if (DIR *d = opendir(ctx->path.c_str()))
        closedir(d);
    else
        err = errno;
    bool too_long = err == 0 || err == ENAMETOOLONG;
    ctx->notice = too_long ? gettext("Folder path too long") : gettext("Folder cannot be read");
    if (too_long)   // the whole path would not fit a log line
        ERR("Unable to list folder %s: its path of %zu bytes is too long",
            utf8_sanitize(ecore_file_file_get(ctx->path.c_str())).c_str(), ctx->path.size());
    else
        ERR("Unable to list %s: %s", utf8_sanitize(ctx->path).c_str(), strerror(err));
}

// Lists the page's directory once, without descending. The directory entry
// tells most entries' kind; only links and entries of unknown kind are
// tested with a stat. Only directories and regular files are listed.
// Sorted by time, every entry's stat gives its time (and its kind) in the
// same pass.
void directory_list(_filelist_data *ctx)
{
    stat_count = 0;
    ctx->rows.clear();
    ctx->text.clear();
    ctx->rows_done = false;
    bool times = ctx->order == FILE_ORDER_NEWEST;
    Eina_Iterator *it = eina_file_direct_ls(ctx->path.c_str());
    if (!it) {
        listing_failed(ctx);
        rows_finish(ctx);
        return;
    }
    Eina_File_Direct_Info *info;
    EINA_ITERATOR_FOREACH(it, info)
    {
        const char *name = info->path + info->name_start;
        if (hidden(name)) continue;
        if ((info->type == EINA_FILE_LNK || info->type == EINA_FILE_UNKNOWN) && !stays_inside(ctx, info->path))
            continue;
        entry_kind kind = entry_kind::SKIP;
        int64_t mtime_ns = 0;
        if (times)
            kind = kind_by_stat(info->path, &mtime_ns);
        else if (info->type == EINA_FILE_DIR)
            kind = entry_kind::DIR;
        else if (info->type == EINA_FILE_REG)
            kind = entry_kind::FILE;
        else if (info->type == EINA_FILE_LNK || info->type == EINA_FILE_UNKNOWN)
            kind = kind_by_stat(info->path);
        if (kind != entry_kind::SKIP) entry_add(ctx, name, kind == entry_kind::DIR, mtime_ns);
    }
    eina_iterator_free(it);
    rows_finish(ctx);
}

// The page's entries, as its list shows them: "Return", the directories
// and files, and the sort row (unless the folder could not be listed).
size_t entry_count(const _filelist_data *ctx)
{
    return 1 + ctx->rows.size() + (ctx->notice ? 0 : 1);
}

_filelist_entry_data *entry_at(_filelist_data *ctx, size_t index)
{
    if (index == 0) return &ctx->return_row;
    if (index <= ctx->rows.size()) return &ctx->rows[index - 1];
    if (!ctx->notice && index == ctx->rows.size() + 1) return &ctx->sort_row;
    return nullptr;
}

size_t _list_count(void *data)
{
    return entry_count(static_cast<_filelist_data *>(data));
}

std::string _list_label(void *data, size_t index)
{
    const _filelist_entry_data *row = entry_at(static_cast<_filelist_data *>(data), index);
    // The Return row speaks the user's language; names are shown as written.
    if (index == 0) return gettext("Return");
    return row && row->label ? row->label : "";
}

const char *_list_icon(void *data, size_t index)
{
    auto *ctx = static_cast<_filelist_data *>(data);
    const _filelist_entry_data *row = entry_at(ctx, index);
    if (!row || row == &ctx->sort_row) return nullptr;
    return !row->name ? "user-home" : row->is_dir ? "folder" : "file";
}

void sort_switch(_filelist_data *ctx);

// The choice of a row: Return pops the page, the sort row switches the
// order, the others are _cb_select_file.
void _list_chosen(void *data, size_t index)
{
    auto *ctx = static_cast<_filelist_data *>(data);
    _filelist_entry_data *row = entry_at(ctx, index);
    if (!row) return;
    if (row == &ctx->sort_row) {
        sort_switch(ctx);
        return;
    }
    if (!row->name) {
        _cb_content_prev_set(ctx->orvane, ctx->list, nullptr);
        return;
    }
    _cb_select_file(row, ctx->list, nullptr);
}

// The footer names the focused row (a file's estimate and filament once
// known), unless it says why the folder could not be listed.
void _list_focused(void *data, size_t index)
{
    auto *ctx = static_cast<_filelist_data *>(data);
    const _filelist_entry_data *row = entry_at(ctx, index);
    if (!ctx->footer || !row || ctx->notice) return;
    std::string path = row->name && !row->is_dir ? file_browser_row_path(row) : "";
    facts_footer_show(ctx->footer, path.empty() ? nullptr : path.c_str(), row->label);
}

// The page is on screen once the naviframe's push has ended: the knob
// starts on the focused row, if the toolkit did not put the focus there.
void _cb_push_finished(void *data, Evas_Object *navi, void *)
{
    auto *ctx = static_cast<_filelist_data *>(data);
    Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
    if (!top || elm_object_item_content_get(top) != ctx->page) return;
    evas_object_smart_callback_del_full(navi, "transition,finished", _cb_push_finished, ctx);
    ctx->navi = nullptr;
    pooled_list_focus_take(ctx->list);
}

// The page goes before its list: the record, freed with the list, no
// longer names it.
void _cb_page_del(void *data, Evas *, Evas_Object *, void *)
{
    static_cast<_filelist_data *>(data)->page = nullptr;
}

// The page's list is gone: so are its rows, its handlers and its record.
void _cb_filelist_free(void *data, Evas *, Evas_Object *, void *)
{
    auto *ctx = static_cast<_filelist_data *>(data);
    if (ctx->resort) ecore_job_del(ctx->resort);
    if (ctx->navi) evas_object_smart_callback_del_full(ctx->navi, "transition,finished", _cb_push_finished, ctx);
    if (ctx->orvane && ctx->orvane->footer == ctx->footer) ctx->orvane->footer = nullptr;
    if (ctx->page) {
        evas_object_data_del(ctx->page, FILELIST_KEY);
        evas_object_event_callback_del_full(ctx->page, EVAS_CALLBACK_DEL, _cb_page_del, ctx);
    }
    delete ctx;
}

void _cb_footer_del(void *data, Evas *, Evas_Object *, void *)
{
    static_cast<_filelist_data *>(data)->footer = nullptr;
}

// Lists the directory in the page's order: "Return", the directories and
// files, the sort row.
void filelist_fill(_filelist_data *ctx)
{
    directory_list(ctx);
    file_order order = ctx->order;
    std::stable_sort(ctx->rows.begin(), ctx->rows.end(), [order](const auto &a, const auto &b) {
        return file_sort_compare({a.name, a.is_dir, a.mtime_ns}, {b.name, b.is_dir, b.mtime_ns}, order) < 0;
    });
    ctx->sort_label = file_sort_row_label(order);
    ctx->sort_row = {ctx, nullptr, false, ctx->sort_label.data(), 0};
}

// The sort row pressed: the other order, kept for the pages to come; the
// page is listed again in it, the focus staying on the sort row. The rows
// are relabelled once the list has finished with the press.
void _sort_switch_job(void *data)
{
    auto *ctx = static_cast<_filelist_data *>(data);
    ctx->resort = nullptr;
    ctx->order = file_sort_other(ctx->order);
    file_sort_order_set(ctx->order);
    filelist_fill(ctx);
    pooled_list_reload(ctx->list, entry_count(ctx) - 1);
}

void sort_switch(_filelist_data *ctx)
{
    if (!ctx->resort) ctx->resort = ecore_job_add(_sort_switch_job, ctx);
}

// One file page: title, the list ("Return", directories, G-code files, the
// sort row), a rule and a footer that names the focused row. title is
// markup.
Evas_Object *filelist_page(screen_context *state, Evas_Object *parent, const char *title, const char *path,
                           const std::string &medium = "", const std::string &root = "")
{
    auto *ctx = new (std::nothrow) _filelist_data{};
    if (!ctx) {
        ERR("Unable to allocate the file list of %s", path);
        return nullptr;
    }
    ctx->orvane = state;
    ctx->path = path;
    ctx->medium = medium;
    // A top page is its own root; a sub-folder's page keeps its parent's.
    ctx->root = root.empty() ? real_path(path) : root;
    ctx->dir_record.path = ctx->path.c_str();
    ctx->dir = &ctx->dir_record;
    ctx->return_row = {ctx, nullptr, false, return_label, 0};
    ctx->order = file_sort_order();

    Evas_Object *box = elm_box_add(parent);
    ctx->page = box;
    evas_object_data_set(box, FILELIST_KEY, ctx);
    evas_object_event_callback_add(box, EVAS_CALLBACK_DEL, _cb_page_del, ctx);
    evas_object_size_hint_weight_set(box, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(box, EVAS_HINT_FILL, EVAS_HINT_FILL);

    Evas_Object *title_label = elm_label_add(box);
    elm_object_style_set(title_label, "title");
    elm_object_text_set(title_label, title);
    elm_label_ellipsis_set(title_label, EINA_TRUE);
    evas_object_size_hint_weight_set(title_label, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(title_label, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(title_label);
    elm_box_pack_end(box, title_label);

    filelist_fill(ctx);
    Evas_Object *list = pooled_list_add(box, {_list_count, _list_label, _list_icon, _list_chosen, _list_focused, ctx});
    ctx->list = list;
    evas_object_data_set(list, FILELIST_KEY, ctx);
    evas_object_event_callback_add(list, EVAS_CALLBACK_FREE, _cb_filelist_free, ctx);
    evas_object_show(list);
    elm_box_pack_end(box, list);

    Evas_Object *rule = elm_separator_add(box);
    elm_separator_horizontal_set(rule, EINA_TRUE);
    evas_object_size_hint_weight_set(rule, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(rule, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(rule);
    elm_box_pack_end(box, rule);

    ctx->footer = elm_label_add(box);
    elm_object_text_set(ctx->footer, ctx->notice ? ctx->notice : "");
    elm_label_ellipsis_set(ctx->footer, EINA_TRUE);
    evas_object_size_hint_weight_set(ctx->footer, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(ctx->footer, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_event_callback_add(ctx->footer, EVAS_CALLBACK_DEL, _cb_footer_del, ctx);
    evas_object_show(ctx->footer);
    elm_box_pack_end(box, ctx->footer);
    state->footer = ctx->footer;

    // The knob starts on "Return", as on every list page: now, and again
    // once the page is pushed, if the toolkit did not keep it.
    _list_focused(ctx, pooled_list_focus_get(list));
    pooled_list_focus_take(list);
    if (parent && parent == state->navi) {
        ctx->navi = parent;
        evas_object_smart_callback_add(parent, "transition,finished", _cb_push_finished, ctx);
    }

    evas_object_show(box);
    return box;
}

void page_push(screen_context *state, Evas_Object *page, navi_page_state page_state)
{
    if (!page) return;
    if (!ui_stack_push(state->navi, page, page_state)) evas_object_del(page);
}

// A file whose name is not valid UTF-8 (a legacy encoding on a stick) has
// no address the printer could be given: the bus takes only UTF-8, and a
// rewritten name could be another file's. Say so; OK goes back to the list.
void unsendable_name_page(screen_context *state, const char *path)
{
    WRN("Not sending %s: its name is not valid UTF-8", utf8_sanitize(path).c_str());
    Evas_Object *navi = state->navi;
    Evas_Object *label = elm_label_add(navi);
    elm_object_text_set(label, gettext("This name cannot be<br>sent to the printer.<br>Rename the file."));
    evas_object_show(label);
    Evas_Object *ok = elm_button_add(navi);
    elm_object_text_set(ok, gettext("OK"));
    evas_object_smart_callback_add(ok, "clicked", _cb_content_prev_set, state);
    evas_object_show(ok);
    page_push(state, orvane_split_screen(navi, label, ok), PAGE_NORMAL);
}

}  // namespace

unsigned long file_browser_stat_count()
{
    return stat_count;
}

const _filelist_entry_data *file_browser_row_at(const Evas_Object *list, size_t index)
{
    auto *ctx = list ? static_cast<_filelist_data *>(evas_object_data_get(list, FILELIST_KEY)) : nullptr;
    return ctx ? entry_at(ctx, index) : nullptr;
}

std::string file_browser_row_path(const _filelist_entry_data *row)
{
    if (!row || !row->name || !row->filelist) return "";
    return row->filelist->path + "/" + row->name;
}

int _cb_dirfile_sort(const void *a, const void *b)
{
    const auto *ra = static_cast<const _filelist_entry_data *>(a);
    const auto *rb = static_cast<const _filelist_entry_data *>(b);
    if (!ra || !ra->name) return 1;
    if (!rb || !rb->name) return -1;
    if (ra->is_dir == rb->is_dir) return strcoll(ra->name, rb->name);
    return ra->is_dir ? -1 : 1;
}

Evas_Object *menu_widget_filelist(screen_context *state, Evas_Object *parent, menu_def *menu)
{
    if (!state || !parent || !menu || !menu->dir.path) return nullptr;
    std::string title = menu->title ? markup_escape(gettext(menu->title)) : "";
    return filelist_page(state, parent, title.c_str(), menu->dir.path);
}

void file_browser_list_source_register()
{
    menu_list_source_set(LIST_FILE, menu_list_source{menu_widget_filelist, nullptr});
}

namespace {

// The live file page content is, or null.
_filelist_data *_page_of(const Evas_Object *content)
{
    return content ? static_cast<_filelist_data *>(evas_object_data_get(content, FILELIST_KEY)) : nullptr;
}

bool _medium_tracked(const screen_context *state, const std::string &where)
{
    Eina_List *node;
    void *data;
    EINA_LIST_FOREACH(state->mounts, node, data) {
        auto *mount = static_cast<mount_data *>(data);
        const char *point = mount && mount->disk ? disk().mount_point_get(mount->disk) : nullptr;
        if (point && where == point) return true;
    }
    return false;
}

}  // namespace

void file_browser_media_changed(void *data)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state || !state->navi) return;
    Eina_List *items = elm_naviframe_items_get(state->navi);
    // The lowest page of a medium no longer tracked: it and every page
    // above it go, back to the page it was opened from.
    Elm_Object_Item *below = nullptr, *prev = nullptr;
    const _filelist_data *gone = nullptr;
    // The pages of media no longer tracked from there up, and whether a
    // page of another kind (a print's, an error) lies above them.
    std::vector<Elm_Object_Item *> gone_pages;
    bool others_above = false;
    Eina_List *node;
    void *it;
    EINA_LIST_FOREACH(items, node, it) {
        auto *item = static_cast<Elm_Object_Item *>(it);
        _filelist_data *ctx = _page_of(elm_object_item_content_get(item));
        bool untracked = ctx && !ctx->medium.empty() && !_medium_tracked(state, ctx->medium);
        if (!gone && untracked) {
            gone = ctx;
            below = prev;
        }
        if (gone && untracked) gone_pages.push_back(item);
        else if (gone) others_above = true;
        prev = item;
    }
    // The storage choice offers a medium no more: with none left, back
    // past it too.
    if (below && !state->mounts && evas_object_data_get(elm_object_item_content_get(below), "storage_choice")) {
        Eina_List *at = eina_list_data_find_list(items, below);
        Eina_List *lower = at ? eina_list_prev(at) : nullptr;
        if (lower) {
            gone_pages.push_back(below);
            below = static_cast<Elm_Object_Item *>(eina_list_data_get(lower));
        }
    }
    eina_list_free(items);
    if (!gone || !below) return;
    if (!others_above) {
        INF("Medium %s went away, closing its pages", gone->medium.c_str());
        ui_knob_handlers_pop(state->navi, below);
        elm_naviframe_item_pop_to(below);
        return;
    }
    // A print started from the medium (or an error) lies above its pages:
    // those pages stay, and the medium's pages go from under them, so
    // that leaving the print lands where the file page would have led.
    INF("Medium %s went away under other pages, closing its pages beneath them", gone->medium.c_str());
    for (Elm_Object_Item *item : gone_pages) elm_object_item_del(item);
}

void menu_internal_storage(screen_context *state)
{
    if (!state) return;
    std::string title = markup_escape(gettext("Internal storage"));
    page_push(state, filelist_page(state, state->navi, title.c_str(), internal_storage_get()),
              PAGE_NORMAL);
}

void _but_print_local_cb(void *data, Evas_Object *, void *)
{
    menu_internal_storage(static_cast<screen_context *>(data));
}

void _but_print_usb_cb(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state || !state->mounts) return;
    auto *mount = static_cast<mount_data *>(eina_list_last_data_get(state->mounts));
    if (!mount || !mount->disk) return;
    const char *where = disk().mount_point_get(mount->disk);
    if (!where) return;
    std::string title = markup_escape(disk().type_get(mount->disk) == EEZE_DISK_TYPE_FLASH
                                          ? gettext("SD card")
                                          : gettext("USB storage"));
    page_push(state, filelist_page(state, state->navi, title.c_str(), where, where), PAGE_USB);
}

void _cb_select_file(void *data, Evas_Object *, void *)
{
    auto *row = static_cast<_filelist_entry_data *>(data);
    if (!row || !row->name || !row->filelist) return;
    screen_context *state = row->filelist->orvane;
    std::string path = file_browser_row_path(row);
    if (row->is_dir) {
        std::string title = markup_escape_name(row->name);
        page_push(state,
                  filelist_page(state, state->navi, title.c_str(), path.c_str(), row->filelist->medium,
                                row->filelist->root),
                  PAGE_NORMAL);
        return;
    }
    // The printer is given the file itself, inside its root: a link is
    // resolved again now, since it may have changed since it was listed.
    std::string real = real_path(path.c_str());
    if (!inside(row->filelist->root, real)) {
        WRN("Not sending %s: it is gone or leads out of %s", utf8_sanitize(path).c_str(),
            utf8_sanitize(row->filelist->root).c_str());
        message_page_push(state->navi, gettext("Could not start the print"),
                          gettext("The file is gone or lies outside its storage."), MESSAGE_OK_BACK);
        return;
    }
    if (!utf8_valid(real)) {
        unsendable_name_page(state, real.c_str());
        return;
    }
    if (state->print_road_actions.start)
        state->print_road_actions.start(state, real.c_str());
    else
        ERR("No print road to start %s on", utf8_sanitize(real).c_str());
}

}  // namespace orvane
