/*
 * Puts an item cap and a byte cap on Eina's main free queue, if there is one.
 */
#include "core/free_queue.h"

#include <Eina.h>

namespace orvane {

void free_queue_bound()
{
    Eina_FreeQ *queue = eina_freeq_main_get();
    if (!queue) return;
    eina_freeq_count_max_set(queue, FREE_QUEUE_ITEMS_MAX);
    eina_freeq_mem_max_set(queue, FREE_QUEUE_BYTES_MAX);
}

}  // namespace orvane
