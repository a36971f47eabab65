#include "screens/menus/live_footers.h"

#include <libintl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/markup.h"
#include "core/record_watch.h"
#include "network/network.h"
#include "printer/metadata.h"
#include "printer/procedures.h"
#include "screens/menus/dials.h"
#include "ui/dial.h"
#include "ui/object_record.h"

namespace orvane {

namespace {

// The dial pages' rate: one metadata request every half second at most,
// for every live row together.
constexpr double LIVE_REFRESH = 0.5;
// A value not confirmed by a reply for this many refreshes is no longer
// shown: the printer has stopped answering (or left the bus).
constexpr double LIVE_STALE_REFRESHES = 3;
// A value not known, or one the printer gave that cannot be shown.
constexpr const char *UNKNOWN = "--";

// The refresh period of the live footers of the pages on one naviframe,
// set by live_footers_refresh_set(); it goes with the naviframe.
constexpr const char PERIOD_KEY[] = "orvane.live_footers.period";
struct live_period {
    double refresh = LIVE_REFRESH;
};

// The period of the naviframe that holds widget, else the program's.
double refresh_of(Evas_Object *widget)
{
    for (Evas_Object *o = widget; o; o = elm_object_parent_widget_get(o))
        if (const live_period *period = object_record_find<live_period>(o, PERIOD_KEY))
            return period->refresh;
    return LIVE_REFRESH;
}

// What the live rows of one page share: when the last request left, the
// period they refresh at (the naviframe's, taken when a row is focused),
// and the page's footer, which it forgets when the footer goes.
struct live_page {
    double last_request = -1.0;
    double refresh = LIVE_REFRESH;
    Evas_Object *footer = nullptr;
    ~live_page();
};

void _live_footer_del(void *data, Evas *, Evas_Object *, void *)
{
    static_cast<live_page *>(data)->footer = nullptr;
}

live_page::~live_page()
{
    if (footer) evas_object_event_callback_del_full(footer, EVAS_CALLBACK_DEL, _live_footer_del, this);
}

// One row with a live footer, on one page; it goes with the row widget,
// the page's record with the page's last row.
struct live_row {
    live_footer_def def;
    Evas_Object *widget;
    std::shared_ptr<live_page> page;
    Ecore_Timer *timer = nullptr;
    record_watch *replied = nullptr;
    double heard = -1.0;   // when the last reply came while the row was focused; < 0: none yet
};

bool row_known(const live_row *row)
{
    return row->heard >= 0 && ecore_time_get() - row->heard <= LIVE_STALE_REFRESHES * row->page->refresh;
}

procedure_data *procedure_of(const live_footer_def &def)
{
    return def.source == LIVE_IP ? nullptr : &procedures[def.key];
}

void footer_show(live_row *row)
{
    Evas_Object *footer = row->page->footer;
    if (!footer) return;
    elm_object_text_set(footer, live_footer_text(row->def, row_known(row)).c_str());
}

// The active hot end has no page of its own: its replies need a record.
void bind_record(const live_row *row, procedure_data *procedure)
{
    if (!procedure_meta_data_get(procedure) && row->def.source == LIVE_HOTEND_ACTIVE)
        procedure_meta_set(procedure, PROC_META_SLIDER, &dials[row->def.key]);
}

void request(live_row *row)
{
    procedure_data *procedure = procedure_of(row->def);
    if (!procedure) return;
    double now = ecore_time_get();
    // A little slack (a tenth of the period): a timer may fire a hair early.
    double &last = row->page->last_request;
    if (last >= 0 && now - last < 0.9 * row->page->refresh) return;
    last = now;
    bind_record(row, procedure);
    procedure_metadata_key_get(row->def.key);
}

Eina_Bool _live_tick(void *data)
{
    auto *row = static_cast<live_row *>(data);
    request(row);
    footer_show(row);
    return ECORE_CALLBACK_RENEW;
}

void _live_replied(void *data)
{
    auto *row = static_cast<live_row *>(data);
    row->heard = ecore_time_get();
    footer_show(row);
}

void live_stop(live_row *row)
{
    if (row->timer) ecore_timer_del(row->timer);
    record_watch_del(row->replied);
    row->timer = nullptr;
    row->replied = nullptr;
}

// After the list builder's own focus callback, which shows the table's
// text: the live value replaces it when known.
void _live_focused(void *data, Evas_Object *, void *)
{
    auto *row = static_cast<live_row *>(data);
    live_stop(row);
    row->heard = -1.0;
    row->page->refresh = refresh_of(row->widget);
    footer_show(row);
    procedure_data *procedure = procedure_of(row->def);
    if (!procedure) {
        // The network list is kept up to date by its own signals.
        row->timer = ecore_timer_add(row->page->refresh, _live_tick, row);
        return;
    }
    bind_record(row, procedure);
    row->replied = record_watch_add(procedure_meta_data_get(procedure), _live_replied, row);
    request(row);
    row->timer = ecore_timer_add(row->page->refresh, _live_tick, row);
}

void _live_unfocused(void *data, Evas_Object *, void *)
{
    live_stop(static_cast<live_row *>(data));
}

void _live_row_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *row = static_cast<live_row *>(data);
    live_stop(row);
    delete row;
}

// A value with its unit as a footer shows it: "209 °C", "100 %"; one not
// known shows as "-- °C".
std::string with_unit(const settings_dial_data &dial, std::string text)
{
    const char *unit = dial.unit ? dial.unit : "";
    if (*unit && *unit != ' ') text += ' ';
    return text + unit;
}

}  // namespace

std::string live_footer_text(const live_footer_def &def, bool known)
{
    switch (def.source) {
    case LIVE_IP:
        for (const network_data *n = network_current(); n && n->obj_path; n++) {
            if (!n->ipv4[0]) continue;
            std::string ip = markup_escape(std::string_view(n->ipv4, strnlen(n->ipv4, sizeof n->ipv4)));
            return gettext("IP: ") + ip;
        }
        return gettext("IP: ") + std::string(UNKNOWN);
    case LIVE_DIAL: {
        const settings_dial_data &dial = dials[def.key];
        // Unknown before an answer, and for an answer without a usable figure
        // (none, or one that was not a number).
        if (!known || !dial.format || !(dial.value_end >= 0) || !std::isfinite(dial.value_end))
            return with_unit(dial, UNKNOWN);
        return with_unit(dial, dial_value_text(&dial, dial.value_end));
    }
    case LIVE_HOTEND_ACTIVE: {
        const settings_dial_data &dial = dials[def.key];
        // Checked before the conversion: a value out of int's range (NaN,
        // infinity) would be undefined there.
        if (!known || !(dial.value_end >= 0 && dial.value_end <= 8)) return UNKNOWN;
        char text[64];
        snprintf(text, sizeof text, gettext("Hotend %d active"), static_cast<int>(dial.value_end) + 1);
        return text;
    }
    }
    return "";
}

void live_footers_refresh_set(Evas_Object *navi, double seconds)
{
    live_period *period = object_record<live_period>(navi, PERIOD_KEY);
    if (!period) return;
    period->refresh = seconds > 0 ? seconds : LIVE_REFRESH;
}

void live_footers_attach(menu_def *menu, std::span<Evas_Object *const> widgets, Evas_Object *footer,
                         std::span<const live_footer_def> defs)
{
    if (!menu || !menu->entry) return;
    auto page = std::make_shared<live_page>();
    if (footer) {
        page->footer = footer;
        evas_object_event_callback_add(footer, EVAS_CALLBACK_DEL, _live_footer_del, page.get());
    }
    for (size_t i = 0; i < widgets.size() && menu->entry[i].label; i++) {
        const menu_entry_def *entry = &menu->entry[i];
        Evas_Object *widget = widgets[i];
        if (!widget) continue;
        for (const live_footer_def &def : defs) {
            if (strcmp(def.label, entry->label) != 0) continue;
            auto *row = new live_row{def, widget, page};
            // After the list builder's own, which shows the table's text.
            evas_object_smart_callback_priority_add(widget, "focused", EVAS_CALLBACK_PRIORITY_AFTER,
                                                    _live_focused, row);
            evas_object_smart_callback_add(widget, "unfocused", _live_unfocused, row);
            evas_object_event_callback_add(widget, EVAS_CALLBACK_DEL, _live_row_del, row);
            break;
        }
    }
}

}  // namespace orvane
