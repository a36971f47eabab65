// The passphrase page of a secured Wi-Fi network: the knob walks a ring of
// characters and commands, the click takes the one shown.
#pragma once

#include <cstddef>

#include <Elementary.h>

#include "screens/screen_context.h"

namespace orvane {

enum wifi_ring_kind { RING_CHAR, RING_DELETE, RING_DONE, RING_BACK };

// The ring, in knob order: letters, digits, symbols and space, then Delete,
// Done and Back. It wraps: one step back from "a" is Back.
size_t wifi_ring_size();
wifi_ring_kind wifi_ring_kind_at(size_t index);
char wifi_ring_char_at(size_t index);   // '\0' for a command

// The longest passphrase the page takes (WPA's limit).
constexpr size_t WIFI_PASSPHRASE_MAX = 63;

// The page for the network at obj_path called ssid (as the service wrote
// it). Done with a passphrase opens the connect page above it; Back pops
// it. The passphrase is wiped when the page goes.
Evas_Object *wifi_password_page(screen_context *state, const char *obj_path, const char *ssid);

// What the live passphrase page shows, for tests: the entry line and the
// ring's caption; all null without one.
struct wifi_password_view {
    Evas_Object *entry;
    Evas_Object *ring;
    size_t length;   // characters taken
};
wifi_password_view wifi_password_view_get();

}  // namespace orvane
