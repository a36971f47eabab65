// Footers that show a live value: the TUNE and MAINTENANCE rows of a dial
// show the printer's current value of their setting, "Networking" the
// printer's address, "Switch active hotend" which hot end is active. A value
// not heard yet, or not confirmed by the printer for a while (it stopped
// answering or left the bus), shows as unknown: "--".
#pragma once

#include <span>
#include <string>

#include <Elementary.h>

#include "core/procedure_key.h"
#include "screens/menu_def.h"

namespace orvane {

enum live_source {
    LIVE_DIAL,            // the current value of dials[key]
    LIVE_IP,              // the first IPv4 address of the network list
    LIVE_HOTEND_ACTIVE,   // the current value of SWITCH_ACTIVE_HOTEND: 0 is hot end 1
};

// One row of a menu table (by its label) and what its footer shows.
struct live_footer_def {
    const char *label;
    live_source source;
    procedure_key key;
};

// Gives the rows of menu that a definition names a live footer, once a
// page has been built from menu; widgets[i] is the page's row i, footer
// the label the page's rows write into. While such a row holds the focus its
// procedure's metadata is asked for at most twice a second (as a dial
// page asks); no row focused, nothing is asked.
void live_footers_attach(menu_def *menu, std::span<Evas_Object *const> widgets, Evas_Object *footer,
                         std::span<const live_footer_def> defs);

// The refresh period of the live footers on the pages of navi (0: the
// program's half second); a row focused from now on refreshes at it, and a
// value it has not heard of for three periods shows as unknown.
void live_footers_refresh_set(Evas_Object *navi, double seconds);

// The footer text of def from what is known now, "--" for a value that is
// not ("-- °C", "IP: --"). known: a metadata reply for def's procedure came
// lately while its row was shown.
std::string live_footer_text(const live_footer_def &def, bool known);

}  // namespace orvane
