/*
 * Fills in button records; a null argument leaves the record unchanged.
 */
#include "ui/button_def.h"

namespace orvane {

void orvane_button_cb_set(button_def *button, const button_cb *cb)
{
    if (!button || !cb) return;
    button->cb = *cb;
}

void orvane_button_cb_data_set(button_def *button, void *data)
{
    if (!button || !data) return;
    // Shares a union with nr, so this overwrites a number stored there.
    button->cb.data = data;
}

void orvane_button_data_set(button_def *button, void *data)
{
    if (!button || !data) return;
    button->data = data;
}

}  // namespace orvane
