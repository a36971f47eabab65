// A record kept on an object under a key: made on first use, deleted with
// the object (for what the pages of one naviframe share, such as the
// periods their timers run at).
#pragma once

#include <Evas.h>

namespace orvane {

namespace object_record_detail {

template <class T> struct held {
    T record{};
    const char *key;
};

template <class T> void _held_del(void *data, Evas *, Evas_Object *obj, void *)
{
    auto *h = static_cast<held<T> *>(data);
    evas_object_data_del(obj, h->key);
    delete h;
}

}  // namespace object_record_detail

// The record of type T that obj keeps under key; null when it keeps none
// (or obj is null). key must outlive obj (a string constant).
template <class T> T *object_record_find(const Evas_Object *obj, const char *key)
{
    if (!obj) return nullptr;
    auto *h = static_cast<object_record_detail::held<T> *>(evas_object_data_get(obj, key));
    return h ? &h->record : nullptr;
}

// The same, made (value-initialised) when obj keeps none yet.
template <class T> T *object_record(Evas_Object *obj, const char *key)
{
    if (!obj) return nullptr;
    if (T *record = object_record_find<T>(obj, key)) return record;
    auto *h = new object_record_detail::held<T>{T{}, key};
    evas_object_data_set(obj, key, h);
    evas_object_event_callback_add(obj, EVAS_CALLBACK_DEL, object_record_detail::_held_del<T>, h);
    return &h->record;
}

}  // namespace orvane
