/*
 * Builds wizard pages from a table of screens and moves through them by pushing each next page
 * onto the naviframe. wizard_init has to count the table first, since wizard_add refuses a wizard
 * with a count of 0. Each button owns a heap record that tells the click callbacks where to go and
 * is freed with the button; each page's content carries a second record, which the wizard_page
 * getters read. These records only point to the wizard_data, so it must outlive its pages.
 */
#include "ui/wizards.h"

#include <cstdio>
#include <libintl.h>

#include "core/log.h"
#include "ui/layouts.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

// Button records made and not yet freed: _wizard_button_add adds one, _wizard_next_del takes it
// off. Page records are not counted.
int records_alive = 0;

// Which wizard page a content is, for whoever moves the wizard on; hung on
// the content and freed with it.
struct wizard_page_record {
    wizard_data *wizard;
    uint_fast8_t page;
    uint_fast32_t nr;          // what the page was built with
};

constexpr const char *PAGE_KEY = "wizard_page";

void _wizard_page_del(void *data, Evas *, Evas_Object *, void *)
{
    delete static_cast<wizard_page_record *>(data);
}

const wizard_page_record *_page_record_of(const Evas_Object *content)
{
    return content ? static_cast<const wizard_page_record *>(evas_object_data_get(content, PAGE_KEY)) : nullptr;
}

Evas_Object *_title_label_add(Evas_Object *parent, const char *text)
{
    Evas_Object *label = elm_label_add(parent);
    elm_object_style_set(label, "title");
    elm_object_text_set(label, text);
    evas_object_show(label);
    orvane_expand_fill(label);
    return label;
}

// Either button gets page + 1 as its record's target; the button's own callback decides whether to
// use it, as _wizard_next_cb does and _wizard_skip_cb does not.
void _wizard_button_add(Evas_Object *navi, Evas_Object *box, wizard_data *wizard,
                        uint_fast8_t page, const button_def &def)
{
    auto *record = new _wizard_next_cb_data{navi, wizard, static_cast<uint_fast8_t>(page + 1),
                                            true, def.cb.nr};
    records_alive++;
    Evas_Object *button = elm_button_add(box);
    orvane_expand_fill(button);
    elm_object_text_set(button, gettext(def.label));
    if (def.cb.func) evas_object_smart_callback_add(button, "clicked", def.cb.func, record);
    evas_object_show(button);
    elm_box_pack_end(box, button);
    // Registered whether or not the button has a click callback, so the record is freed in both
    // cases.
    evas_object_event_callback_add(button, EVAS_CALLBACK_DEL, _wizard_next_del, record);
}

}  // namespace

void _wizard_count(wizard_data *wizard)
{
    if (!wizard || !wizard->screens) return;
    // The scan goes on from the stored count, so a repeated call is harmless: a table of two
    // screens and WIZARD_END gives 2, and the next call starts at the end mark and keeps 2.
    uint_fast8_t i = wizard->count;
    // The table must end within 255 screens; stop there whatever it holds.
    while (i < UINT8_MAX && wizard->screens[i].type != WIZARD_END) i++;
    wizard->count = i;
}

void wizard_init(wizard_data *wizard)
{
    _wizard_count(wizard);
}

// Returns the page without pushing it; that is left to the caller. Null when there is no screen to
// show or the split screen cannot be made.
Evas_Object *wizard_add(Evas_Object *navi, wizard_data *wizard, uint_fast8_t pagenum,
                        bool pageindex, uint_fast32_t nr)
{
    if (!wizard || wizard->count == 0) {
        WRN("Tut tut, we can't have 0 wizard screens!\n");
        return nullptr;
    }
    // A page number past the end shows the last screen: with 3 screens, 7 becomes page 2.
    uint_fast8_t page = pagenum >= wizard->count ? wizard->count - 1 : pagenum;
    wizard_screen *screen = &wizard->screens[page];

    Evas_Object *top = elm_box_add(navi);
    evas_object_show(top);

    if (pageindex || wizard->title) {
        Evas_Object *header = elm_box_add(top);
        elm_box_horizontal_set(header, EINA_TRUE);
        orvane_hints_set(header, 0, EVAS_HINT_EXPAND, EVAS_HINT_FILL, 0);
        evas_object_show(header);
        if (wizard->title) elm_box_pack_start(header, _title_label_add(header, gettext(wizard->title)));
        if (pageindex) {
            // The tags take 21 characters and "255/255" 7, so with the terminator the longest
            // three-digit text needs 29 bytes.
            char buf[30];
            snprintf(buf, sizeof buf, "<align=right>%d/%d</align>", static_cast<int>(page) + 1,
                     static_cast<int>(wizard->count));
            elm_box_pack_end(header, _title_label_add(header, buf));
        }
        elm_box_pack_end(top, header);
    }

    Evas_Object *text = nullptr, *progress = nullptr;
    if (screen->text) {
        text = elm_label_add(top);
        elm_object_text_set(text, gettext(screen->text));
        orvane_hints_set(text, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND, 0.5, 0.5);
        evas_object_show(text);
        elm_box_pack_end(top, text);
    }

    if (screen->type == WIZARD_PROGRESS) {
        progress = elm_progressbar_add(top);
        elm_progressbar_pulse_set(progress, EINA_TRUE);
        elm_progressbar_pulse(progress, EINA_TRUE);
        elm_progressbar_horizontal_set(progress, EINA_TRUE);
        elm_progressbar_unit_format_set(progress, "%1.0f%%");
        evas_object_size_hint_align_set(progress, EVAS_HINT_FILL, EVAS_HINT_FILL);
        evas_object_show(progress);
        elm_box_pack_end(top, progress);
    }

    // Runs before the buttons and the content exist, so it gets only nr; work that needs the
    // widgets belongs in built.
    if (screen->func) screen->func(nr);

    Evas_Object *bottom = elm_box_add(navi);
    elm_box_horizontal_set(bottom, EINA_TRUE);
    evas_object_show(bottom);
    if (screen->prev_button.label)
        _wizard_button_add(navi, bottom, wizard, page, screen->prev_button);
    if (screen->next_button.label)
        _wizard_button_add(navi, bottom, wizard, page, screen->next_button);
    if (!screen->prev_button.label && !screen->next_button.label)
        ERR("Both buttons empty, need to add an empty button here");

    Evas_Object *content = orvane_split_screen(navi, top, bottom);
    if (content) {
        auto *record = new wizard_page_record{wizard, page, nr};
        // Attached before built is called, so wizard_page_get already works on the content there.
        evas_object_data_set(content, PAGE_KEY, record);
        evas_object_event_callback_add(content, EVAS_CALLBACK_DEL, _wizard_page_del, record);
        if (screen->built) {
            // The struct lives only for the duration of the call, so built must copy what it wants
            // to keep. text and progress are null when the screen has none.
            const wizard_page_parts parts{navi, content, text, progress, wizard, page};
            screen->built(&parts);
        }
    }
    return content;
}

// Either out pointer may be null. For a content without a page record nothing is written and the
// result is false.
bool wizard_page_get(const Evas_Object *content, wizard_data **wizard, uint_fast8_t *page)
{
    const wizard_page_record *record = _page_record_of(content);
    if (!record) return false;
    if (wizard) *wizard = record->wizard;
    if (page) *page = record->page;
    return true;
}

bool wizard_page_nr_get(const Evas_Object *content, uint_fast32_t *nr)
{
    const wizard_page_record *record = _page_record_of(content);
    if (!record) return false;
    if (nr) *nr = record->nr;
    return true;
}

void _wizard_next_cb(void *data, Evas_Object *, void *)
{
    auto *record = static_cast<_wizard_next_cb_data *>(data);
    wizard_data *wizard = record->wizard;
    // On page 2 of a 4-screen wizard the target is 3, and 4 > 3 pushes the last page; there the
    // target is 4, so the click leaves the wizard for the bottom page.
    if (wizard->count > record->pagenum) {
        ui_stack_push(record->navi,
                      wizard_add(record->navi, wizard, record->pagenum, record->pageindex, record->nr),
                      PAGE_WIZARD);
        return;
    }
    if (Elm_Object_Item *bottom = elm_naviframe_bottom_item_get(record->navi))
        elm_naviframe_item_pop_to(bottom);
}

void _wizard_skip_cb(void *data, Evas_Object *, void *)
{
    auto *record = static_cast<_wizard_next_cb_data *>(data);
    // Must come before the pop, which would otherwise stop at the previous wizard page. With
    // bottom, wizard, wizard on the stack, the pop now lands on bottom.
    ui_stack_page_invalidate(record->navi, PAGE_WIZARD);
    ui_stack_pop(record->navi);
}

// The record ends with the button and not with a click, because a page that was covered by the
// next one can be shown and clicked again.
void _wizard_next_del(void *data, Evas *, Evas_Object *, void *)
{
    delete static_cast<_wizard_next_cb_data *>(data);
    records_alive--;
}

int _wizard_records_alive()
{
    return records_alive;
}

}  // namespace orvane
