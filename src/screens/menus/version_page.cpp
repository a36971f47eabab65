/*
 * Builds the page with the host name above the build version and a return button, and hands it
 * back unpushed, so the caller decides where it goes.
 */
#include "screens/menus/version_page.h"

#include <cstring>
#include <libintl.h>
#include <string>

#include "screens/buttons.h"
#include "core/log.h"
#include "orvane_config.h"
#include "ui/layouts.h"
#include "core/markup.h"

namespace orvane {

Evas_Object *software_version_page(screen_context *state, const char *hostname)
{
    std::string name = hostname ? hostname : "";
    // The limit counts bytes, not characters: a name of 63 bytes stays whole, one of 64 is cut.
    if (name.size() > HOSTNAME_SHOWN_MAX) {
        WRN("Hostname too long.");
        name = utf8_truncate(name, HOSTNAME_SHOWN_MAX);
    }

    Evas_Object *box = elm_box_add(state->navi);
    orvane_expand_fill(box);
    evas_object_show(box);

    // The host name comes from outside: it is shown as written, never read
    // as markup.
    Evas_Object *host = elm_label_add(box);
    elm_object_style_set(host, "slide_bounce");
    // Escaped only after the cut. The other way round, an ampersand would already count as five
    // bytes and the cut could split its entity.
    elm_object_text_set(host, markup_escape(name).c_str());
    elm_label_slide_mode_set(host, ELM_LABEL_SLIDE_MODE_AUTO);
    orvane_hints_set(host, EVAS_HINT_EXPAND, 0, EVAS_HINT_FILL, 0.5);
    evas_object_show(host);
    elm_label_slide_go(host);
    elm_box_pack_end(box, host);

    Evas_Object *version = elm_label_add(box);
    elm_object_text_set(version, ORVANE_VERSION);
    evas_object_show(version);
    elm_box_pack_end(box, version);

    Evas_Object *button = elm_button_add(state->navi);
    elm_object_text_set(button, gettext(but_return.text));
    if (but_return.cb.func)
        evas_object_smart_callback_add(button, "clicked", but_return.cb.func, but_return.cb.data);
    evas_object_show(button);

    return orvane_split_screen(state->navi, box, button);
}

}  // namespace orvane
