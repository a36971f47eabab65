// The passphrase page of a secured Wi-Fi network, worked with the knob and
// its click. The characters come in four groups (abc, ABC, 123, symbols);
// the knob walks the ring of the group shown, the click takes the key under
// the cursor. Delete, OK and the switches to the other groups stand around
// the character taken last (where the cursor rests after a click), so that
// they are never more than two detents away from it; Show and Esc sit where
// the group's ring closes. Fast turns move several keys a detent, as on the
// dials.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <Elementary.h>

#include "screens/screen_context.h"

namespace orvane {

enum wifi_key_kind { KEY_CHAR, KEY_DELETE, KEY_DONE, KEY_GROUP, KEY_SHOW, KEY_CANCEL };
enum wifi_key_group { GROUP_LOWER, GROUP_UPPER, GROUP_DIGITS, GROUP_SYMBOLS, GROUP_COUNT };

struct wifi_key {
    wifi_key_kind kind;
    char c;                 // KEY_CHAR: the character
    wifi_key_group group;   // KEY_GROUP: the group it switches to
};

// The ring of group with the commands around the character at anchor (an
// index into the group's characters), in knob order.
std::vector<wifi_key> wifi_ring_of(wifi_key_group group, size_t anchor);
// The group's name as the ring shows it ("abc", "ABC", "123", "#+=").
const char *wifi_group_name(wifi_key_group group);

// The longest passphrase the page takes: a 64-digit hex key.
constexpr size_t WIFI_PASSPHRASE_MAX = 64;

// Why a passphrase cannot be sent (a short text for the catalogue), or
// null when it can: 8 to 63 printable ASCII characters, or exactly 64 hex
// digits.
const char *wifi_passphrase_refusal(std::string_view passphrase);

// What OK does with a passphrase the rules accept: joins the network at
// obj_path with it (password_item: the passphrase page's own item).
using wifi_join_fn = void (*)(screen_context *state, const char *obj_path, const char *ssid, const char *passphrase,
                              Elm_Object_Item *password_item);

// The page for the network at obj_path called ssid (as the service wrote
// it); note, when given, is shown on the page from the start (why the
// passphrase is asked for again). OK with a passphrase the rules accept
// calls join; Esc leaves the page, asking first when the entry holds text.
// The passphrase is wiped when the page goes.
Evas_Object *wifi_password_page(screen_context *state, const char *obj_path, const char *ssid, wifi_join_fn join,
                                const char *note = nullptr);
// Shows note (a text for the catalogue) on the passphrase page whose
// content is page.
void wifi_password_note_set(Evas_Object *page, const char *note);

// What the topmost passphrase page on navi shows, for tests; all empty
// without one.
struct wifi_password_view {
    Evas_Object *entry = nullptr;   // the entry line (text or stars, cursor, length)
    Evas_Object *ring = nullptr;    // the button showing the group and the keys around the cursor
    Evas_Object *note = nullptr;    // the line that says why OK was refused, or why the page came
    size_t length = 0;              // characters taken
    std::vector<wifi_key> keys;     // the ring in knob order
    size_t at = 0;                  // the cursor's index in keys
    wifi_key_group group = GROUP_LOWER;
};
wifi_password_view wifi_password_view_get(Evas_Object *navi);

}  // namespace orvane
