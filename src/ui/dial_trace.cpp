#include "ui/dial_trace.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr uint32_t BLACK = 0xff000000u;
constexpr uint32_t WHITE = 0xffffffffu;
constexpr const char *TRACE_KEY = "dial_trace";

// What hangs on the image object.
struct trace_obj {
    dial_trace_ring ring;
    double target = NAN;
};

// The row of value v: hi on the top row, lo on the bottom one.
int row_of(double v, double lo, double hi, int h)
{
    double y = std::round((hi - v) / (hi - lo) * (h - 1));
    return static_cast<int>(std::clamp(y, 0.0, static_cast<double>(h - 1)));
}

void draw(Evas_Object *obj)
{
    auto *t = static_cast<trace_obj *>(evas_object_data_get(obj, TRACE_KEY));
    int w = 0, h = 0;
    evas_object_image_size_get(obj, &w, &h);
    if (!t || w <= 0 || h <= 0) return;
    auto *data = static_cast<uint32_t *>(evas_object_image_data_get(obj, EINA_TRUE));
    if (!data) return;
    int stride = evas_object_image_stride_get(obj) / 4;
    if (stride < w) stride = w;
    dial_trace_render(std::span<uint32_t>(data, static_cast<size_t>(stride) * h), w, h, stride, &t->ring,
                      t->target);
    evas_object_image_data_set(obj, data);
    evas_object_image_data_update_add(obj, 0, 0, w, h);
}

// Laid out at a new size: the image takes it pixel for pixel (never
// scaled, which would give grey) and is drawn again.
void _cb_trace_resize(void *, Evas *, Evas_Object *obj, void *)
{
    int w = 0, h = 0;
    evas_object_geometry_get(obj, nullptr, nullptr, &w, &h);
    int iw = 0, ih = 0;
    evas_object_image_size_get(obj, &iw, &ih);
    if (w <= 0 || h <= 0 || (w == iw && h == ih)) return;
    evas_object_image_size_set(obj, w, h);
    draw(obj);
}

void _cb_trace_del(void *data, Evas *, Evas_Object *, void *)
{
    delete static_cast<trace_obj *>(data);
}

}  // namespace

void dial_trace_ring_push(dial_trace_ring *ring, double sample)
{
    ring->v[ring->next] = sample;
    ring->next = (ring->next + 1) % DIAL_TRACE_SAMPLES;
    if (ring->count < DIAL_TRACE_SAMPLES) ring->count++;
}

double dial_trace_ring_at(const dial_trace_ring *ring, int i)
{
    int first = (ring->next - ring->count + DIAL_TRACE_SAMPLES) % DIAL_TRACE_SAMPLES;
    return ring->v[(first + i) % DIAL_TRACE_SAMPLES];
}

bool dial_trace_scale(const dial_trace_ring *ring, double target, double *lo, double *hi)
{
    double a = INFINITY, b = -INFINITY;
    for (int i = 0; i < ring->count; i++) {
        double v = dial_trace_ring_at(ring, i);
        if (!std::isfinite(v)) continue;
        a = std::min(a, v);
        b = std::max(b, v);
    }
    if (std::isfinite(target)) {
        a = std::min(a, target);
        b = std::max(b, target);
    }
    if (!(a <= b)) return false;
    // A tenth of the span above and below, a degree at least, so that the
    // extremes do not sit on the frame.
    double margin = std::max(1.0, (b - a) * 0.1);
    a -= margin;
    b += margin;
    if (b - a < DIAL_TRACE_MIN_SPAN) {
        double mid = (a + b) / 2;
        a = mid - DIAL_TRACE_MIN_SPAN / 2;
        b = mid + DIAL_TRACE_MIN_SPAN / 2;
    }
    *lo = a;
    *hi = b;
    return true;
}

void dial_trace_render(std::span<uint32_t> pixels, int w, int h, int stride,
                       const dial_trace_ring *ring, double target)
{
    if (w <= 0 || h <= 0 || stride < w || pixels.size() < static_cast<size_t>(stride) * h) return;
    for (int y = 0; y < h; y++) std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y) * stride, w, BLACK);
    double lo = 0, hi = 0;
    if (!dial_trace_scale(ring, target, &lo, &hi)) return;
    auto lit = [&](int x, int y) { pixels[static_cast<size_t>(y) * stride + x] = WHITE; };

    // The target: every other pixel, counted from the right edge.
    if (std::isfinite(target)) {
        int ty = row_of(target, lo, hi, h);
        for (int x = w - 1; x >= 0; x -= 2) lit(x, ty);
    }
    // One column per sample, the newest in the last column. A sample after
    // a gap stands alone; one after a sample is joined to it by the column
    // between their rows.
    int n = ring->count;
    int prev_y = -1;
    for (int i = 0; i < n; i++) {
        double v = dial_trace_ring_at(ring, i);
        int x = w - n + i;
        if (!std::isfinite(v)) {
            prev_y = -1;
            continue;
        }
        int y = row_of(v, lo, hi, h);
        if (x >= 0) {
            int from = prev_y < 0 ? y : std::min(prev_y, y);
            int to = prev_y < 0 ? y : std::max(prev_y, y);
            for (int r = from; r <= to; r++) lit(x, r);
        }
        prev_y = y;
    }
}

Evas_Object *dial_trace_add(Evas_Object *parent)
{
    Evas_Object *obj = evas_object_image_filled_add(evas_object_evas_get(parent));
    if (!obj) return nullptr;
    auto *t = new trace_obj{};
    evas_object_data_set(obj, TRACE_KEY, t);
    evas_object_event_callback_add(obj, EVAS_CALLBACK_DEL, _cb_trace_del, t);
    evas_object_event_callback_add(obj, EVAS_CALLBACK_RESIZE, _cb_trace_resize, nullptr);
    evas_object_image_alpha_set(obj, EINA_FALSE);
    evas_object_image_smooth_scale_set(obj, EINA_FALSE);
    return obj;
}

void dial_trace_push(Evas_Object *trace, double sample, double target)
{
    auto *t = static_cast<trace_obj *>(evas_object_data_get(trace, TRACE_KEY));
    if (!t) return;
    dial_trace_ring_push(&t->ring, sample);
    t->target = target;
    draw(trace);
}

}  // namespace orvane
