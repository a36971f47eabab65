#include "screens/material_wizards.h"

// Marks a text for the catalogue; it is translated where it is shown.
#define N_(text) text

namespace orvane {

namespace {

constexpr button_def wizard_button(const char *label, Evas_Smart_Cb func, uint_fast32_t nr = 0)
{
    button_def b{label, nullptr, button_cb{func, {nullptr}, nullptr}, nullptr};
    b.cb.nr = nr;
    return b;
}

constexpr button_def NO_BUTTON{};

constexpr wizard_screen screen(wizard_type type, const char *text, button_def prev,
                               button_def next)
{
    return wizard_screen{type, text, prev, next, nullptr, {nullptr}};
}

wizard_screen unload_screens[] = {
    screen(WIZARD_NONE, N_("To remove material<br>we need to do stuff"),
           wizard_button(N_("Skip Wiz."), _wizard_skip_cb),
           wizard_button(N_("Continue"), _wizard_next_cb)),
    screen(WIZARD_NONE, N_("Choose a nozzle<br>to remove<br>material from"),
           wizard_button(N_("Left"), _wizard_next_cb, 0), wizard_button(N_("Right"), _wizard_next_cb, 1)),
    screen(WIZARD_PROGRESS, N_("Heating nozzle<br>for removal."),
           wizard_button(N_("Skip Wiz."), _wizard_skip_cb), NO_BUTTON),
    screen(WIZARD_NONE, N_("Material has<br>been removed."), NO_BUTTON,
           wizard_button(N_("Continue"), _wizard_next_cb)),
    screen(WIZARD_END, nullptr, NO_BUTTON, NO_BUTTON),
};

// The insert wizard mirrors the removal wizard: "Right" stands for the
// second nozzle (1) as it does there, and the wizard names its procedure.
wizard_screen load_screens[] = {
    screen(WIZARD_NONE, N_("To insert material<br>we need to do stuff"),
           wizard_button(N_("Skip Wiz."), _wizard_skip_cb),
           wizard_button(N_("Continue"), _wizard_next_cb)),
    screen(WIZARD_NONE, N_("Choose a nozzle<br>to insert<br>material into"),
           wizard_button(N_("Left"), _wizard_next_cb, 0), wizard_button(N_("Right"), _wizard_next_cb, 1)),
    screen(WIZARD_PROGRESS, N_("Heating nozzle<br>for insertion."),
           wizard_button(N_("Abort Wiz."), _wizard_skip_cb), NO_BUTTON),
    screen(WIZARD_NONE, N_("Material has<br>been inserted."), NO_BUTTON,
           wizard_button(N_("Continue"), _wizard_next_cb)),
    screen(WIZARD_END, nullptr, NO_BUTTON, NO_BUTTON),
};

}  // namespace

wizard_data material_unload = {0, N_("Remove Material"), PROC_MATERIAL_UNLOAD, unload_screens};
wizard_data material_load = {0, N_("Insert Material"), PROC_MATERIAL_LOAD, load_screens};

void wizard_init_all()
{
    wizard_init(&material_load);
    wizard_init(&material_unload);
}

void ui_init()
{
    wizard_init_all();
}

}  // namespace orvane
